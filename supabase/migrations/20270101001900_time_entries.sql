-- Clock entries of the companion members. The companion procedures write them; the owner reads and
-- corrects the company's entries. A removed member's entries stay, without their member.

create table public.companion_time_entries (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  member_id uuid references public.team_members (id) on delete set null,
  started_at timestamptz not null,
  -- Empty while the entry is open.
  ended_at timestamptz,
  duration_seconds integer check (duration_seconds >= 0),
  start_lat double precision,
  start_lng double precision,
  end_lat double precision,
  end_lng double precision,
  created_at timestamptz not null default now(),
  constraint companion_time_entries_ends_after_start check (ended_at is null or ended_at >= started_at)
);
create index companion_time_entries_company_started_idx
  on public.companion_time_entries (company_id, started_at);
create index companion_time_entries_member_idx on public.companion_time_entries (member_id);

alter table public.companion_time_entries enable row level security;

create policy companion_time_entries_select_own on public.companion_time_entries
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy companion_time_entries_insert_own on public.companion_time_entries
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id)
              and kestrel_private.company_member(member_id, company_id));
create policy companion_time_entries_update_own on public.companion_time_entries
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id)
              and kestrel_private.company_member(member_id, company_id));
create policy companion_time_entries_delete_own on public.companion_time_entries
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

revoke all on table public.companion_time_entries from public, anon, authenticated;
grant select, insert, update, delete on table public.companion_time_entries to authenticated;
grant all on table public.companion_time_entries to service_role;
