-- Deals on the sales pipeline and numbered support tickets. A deal or ticket may link a client of
-- its own company; a deleted client leaves them in place, unlinked, with the typed name.

create table public.deals (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  client_id uuid references public.clients (id) on delete set null,
  -- The ticket a deal was converted from; the link stays when the ticket is deleted.
  source_ticket_id uuid,
  client_name text not null default '',
  title text not null,
  value double precision not null default 0,
  stage text not null default 'lead'
    check (stage in ('lead', 'qualified', 'proposal', 'negotiation', 'won', 'lost')),
  probability integer not null default 10 check (probability between 0 and 100),
  expected_close_date date,
  notes text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index deals_company_created_idx on public.deals (company_id, created_at desc);
create index deals_client_idx on public.deals (client_id);
create trigger deals_set_updated_at
  before update on public.deals
  for each row execute function public.set_updated_at();

create table public.tickets (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  client_id uuid references public.clients (id) on delete set null,
  client_name text,
  description text,
  ticket_number text not null,
  subject text not null,
  status text not null default 'open'
    check (status in ('open', 'in_progress', 'resolved', 'closed')),
  priority text not null default 'medium'
    check (priority in ('low', 'medium', 'high', 'urgent')),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  -- Two tickets added at once may pick the same next number: the second insert is refused and
  -- the program takes the number after it.
  constraint tickets_company_number_key unique (company_id, ticket_number)
);
create index tickets_company_created_idx on public.tickets (company_id, created_at desc);
create index tickets_client_idx on public.tickets (client_id);
create trigger tickets_set_updated_at
  before update on public.tickets
  for each row execute function public.set_updated_at();

-- Another company's client and an unknown id get the same answer, for owners and the service role.
create trigger deals_client_same_company
  before insert or update of client_id, company_id on public.deals
  for each row execute function kestrel_private.require_same_company_link('client_id', 'public.clients',
                                                                           'deals_client_id_fkey');
create trigger tickets_client_same_company
  before insert or update of client_id, company_id on public.tickets
  for each row execute function kestrel_private.require_same_company_link('client_id', 'public.clients',
                                                                           'tickets_client_id_fkey');

-- Converted projects keep their source links without a foreign key (already there on a fresh base).
alter table public.projects add column if not exists source_deal_id uuid;
alter table public.projects add column if not exists source_ticket_id uuid;

alter table public.deals enable row level security;
alter table public.tickets enable row level security;

-- The client check in the policies holds even if the trigger above is ever dropped.
create policy deals_select_own on public.deals
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy deals_insert_own on public.deals
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id)
              and (client_id is null
                   or exists (select 1 from public.clients c
                              where c.id = client_id and c.company_id = deals.company_id)));
create policy deals_update_own on public.deals
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id)
              and (client_id is null
                   or exists (select 1 from public.clients c
                              where c.id = client_id and c.company_id = deals.company_id)));
create policy deals_delete_own on public.deals
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

create policy tickets_select_own on public.tickets
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy tickets_insert_own on public.tickets
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id)
              and (client_id is null
                   or exists (select 1 from public.clients c
                              where c.id = client_id and c.company_id = tickets.company_id)));
create policy tickets_update_own on public.tickets
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id)
              and (client_id is null
                   or exists (select 1 from public.clients c
                              where c.id = client_id and c.company_id = tickets.company_id)));
create policy tickets_delete_own on public.tickets
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

revoke all on table public.deals from public, anon, authenticated;
grant select, insert, update, delete on table public.deals to authenticated;
grant all on table public.deals to service_role;
revoke all on table public.tickets from public, anon, authenticated;
grant select, insert, update, delete on table public.tickets to authenticated;
grant all on table public.tickets to service_role;
