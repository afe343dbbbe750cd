-- Customer work: clients with their interaction log, projects with their tasks, and the notices
-- employees read in companion mode. Rows belong to a company directly or through their parent, and
-- every policy asks kestrel_private.owns_company.

create table public.clients (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  name text not null check (btrim(name) <> ''),
  contact_person text,
  email text,
  phone text,
  address text not null default '',
  vat_number text,
  city text,
  province text,
  postal_code text,
  -- The app offers four statuses but passes any other through, so the column takes any text.
  status text not null default 'active',
  tags text[] not null default '{}',
  notes text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index clients_company_name_idx on public.clients (company_id, name desc);
create trigger clients_set_updated_at
  before update on public.clients
  for each row execute function public.set_updated_at();

create table public.client_interactions (
  id uuid primary key default gen_random_uuid(),
  client_id uuid not null references public.clients (id) on delete cascade,
  type text,
  summary text,
  date timestamptz not null default now()
);
create index client_interactions_client_date_idx on public.client_interactions (client_id, date);

create table public.projects (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  -- A deleted client leaves its projects in place, unlinked; the typed name stays.
  client_id uuid references public.clients (id) on delete set null,
  client_name text,
  -- Links back to the records a project was converted from; those may be deleted later.
  source_deal_id uuid,
  source_ticket_id uuid,
  name text not null check (btrim(name) <> ''),
  description text,
  status text not null default 'active'
    check (status in ('planning', 'active', 'on_hold', 'completed', 'cancelled')),
  start_date date,
  due_date date,
  budget double precision,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index projects_company_created_idx on public.projects (company_id, created_at desc);
create index projects_client_idx on public.projects (client_id);
create trigger projects_set_updated_at
  before update on public.projects
  for each row execute function public.set_updated_at();

create table public.tasks (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  title text not null,
  description text,
  assigned_to text,
  status text not null default 'todo' check (status in ('todo', 'in_progress', 'review', 'done')),
  priority text not null default 'medium' check (priority in ('low', 'medium', 'high', 'urgent')),
  due_date date,
  completed_at timestamptz,
  created_at timestamptz not null default now()
);
create index tasks_project_idx on public.tasks (project_id);

create table public.companion_notifications (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  type text,
  title text,
  body text,
  payload jsonb not null default '{}',
  -- The access code of the employee who caused the notice; null for the owner's own changes.
  created_by_companion_ref text,
  created_at timestamptz not null default now(),
  read_at timestamptz
);
create index companion_notifications_company_created_idx
  on public.companion_notifications (company_id, created_at desc);

alter table public.clients enable row level security;
alter table public.client_interactions enable row level security;
alter table public.projects enable row level security;
alter table public.tasks enable row level security;
alter table public.companion_notifications enable row level security;

create policy clients_select_own on public.clients
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy clients_insert_own on public.clients
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy clients_update_own on public.clients
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy clients_delete_own on public.clients
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

-- Interactions through the company of their client.
create policy client_interactions_select_own on public.client_interactions
  for select to authenticated
  using (exists (select 1 from public.clients c
                 where c.id = client_id and kestrel_private.owns_company(c.company_id)));
create policy client_interactions_insert_own on public.client_interactions
  for insert to authenticated
  with check (exists (select 1 from public.clients c
                      where c.id = client_id and kestrel_private.owns_company(c.company_id)));
create policy client_interactions_update_own on public.client_interactions
  for update to authenticated
  using (exists (select 1 from public.clients c
                 where c.id = client_id and kestrel_private.owns_company(c.company_id)))
  with check (exists (select 1 from public.clients c
                      where c.id = client_id and kestrel_private.owns_company(c.company_id)));
create policy client_interactions_delete_own on public.client_interactions
  for delete to authenticated
  using (exists (select 1 from public.clients c
                 where c.id = client_id and kestrel_private.owns_company(c.company_id)));

-- A project may only link a client of its own company: the foreign key alone would accept any.
create policy projects_select_own on public.projects
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy projects_insert_own on public.projects
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id)
              and (client_id is null
                   or exists (select 1 from public.clients c
                              where c.id = client_id and c.company_id = projects.company_id)));
create policy projects_update_own on public.projects
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id)
              and (client_id is null
                   or exists (select 1 from public.clients c
                              where c.id = client_id and c.company_id = projects.company_id)));
create policy projects_delete_own on public.projects
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

-- Tasks through the company of their project.
create policy tasks_select_own on public.tasks
  for select to authenticated
  using (exists (select 1 from public.projects p
                 where p.id = project_id and kestrel_private.owns_company(p.company_id)));
create policy tasks_insert_own on public.tasks
  for insert to authenticated
  with check (exists (select 1 from public.projects p
                      where p.id = project_id and kestrel_private.owns_company(p.company_id)));
create policy tasks_update_own on public.tasks
  for update to authenticated
  using (exists (select 1 from public.projects p
                 where p.id = project_id and kestrel_private.owns_company(p.company_id)))
  with check (exists (select 1 from public.projects p
                      where p.id = project_id and kestrel_private.owns_company(p.company_id)));
create policy tasks_delete_own on public.tasks
  for delete to authenticated
  using (exists (select 1 from public.projects p
                 where p.id = project_id and kestrel_private.owns_company(p.company_id)));

-- Owners read their notices, write new ones and mark them read.
create policy companion_notifications_select_own on public.companion_notifications
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy companion_notifications_insert_own on public.companion_notifications
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy companion_notifications_update_own on public.companion_notifications
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy companion_notifications_delete_own on public.companion_notifications
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

revoke all on table public.clients, public.client_interactions, public.projects, public.tasks,
  public.companion_notifications from public, anon, authenticated;
grant select, insert, update, delete on table public.clients, public.client_interactions, public.projects,
  public.tasks, public.companion_notifications to authenticated;
grant all on table public.clients, public.client_interactions, public.projects, public.tasks,
  public.companion_notifications to service_role;
