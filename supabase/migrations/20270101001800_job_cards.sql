-- Job cards: one worker's signed sheet of one day, filed under a project of the same company. A
-- deleted project leaves its signed cards in place, unfiled.

create table public.job_cards (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  project_id uuid references public.projects (id) on delete set null,
  worker_name text not null default '',
  work_description text not null,
  job_date date not null,
  start_time time not null,
  end_time time not null,
  notes text not null default '',
  -- Base64 PNG; '' is no signature.
  signature_base64 text not null default '',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index job_cards_company_date_idx on public.job_cards (company_id, job_date desc, created_at desc);
create index job_cards_project_date_idx on public.job_cards (project_id, job_date desc, created_at desc);
create trigger job_cards_set_updated_at
  before update on public.job_cards
  for each row execute function public.set_updated_at();

-- One automatic day project per company and day, so two cards saved at once share it.
create unique index projects_job_card_day_idx on public.projects (company_id, name, start_date)
  where name like 'Job Cards - %';

alter table public.job_cards enable row level security;

-- A card may only be filed under a project of its own company: the foreign key alone would accept any.
create policy job_cards_select_own on public.job_cards
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy job_cards_insert_own on public.job_cards
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id)
              and (project_id is null
                   or exists (select 1 from public.projects p
                              where p.id = project_id and p.company_id = job_cards.company_id)));
create policy job_cards_update_own on public.job_cards
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id)
              and (project_id is null
                   or exists (select 1 from public.projects p
                              where p.id = project_id and p.company_id = job_cards.company_id)));
create policy job_cards_delete_own on public.job_cards
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

revoke all on table public.job_cards from public, anon, authenticated;
grant select, insert, update, delete on table public.job_cards to authenticated;
grant all on table public.job_cards to service_role;
