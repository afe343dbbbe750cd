-- Companies: one row per owner account, the scope of every owner-side record.

create table public.companies (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null unique references auth.users (id) on delete cascade,
  name text default 'My Company',
  trading_name text default '',
  registration_number text default '',
  vat_number text default '',
  tax_number text default '',
  financial_year_end integer default 2,
  is_vat_registered boolean default false,
  address text default '',
  city text default '',
  province text default '',
  postal_code text default '',
  country text default 'South Africa',
  email text default '',
  phone text default '',
  website text default '',
  logo_url text default '',
  logo_bytes_base64 text default '',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

-- The database's clock decides updated_at: clients send their local time without a zone.
create function public.set_updated_at() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  new.updated_at := now();
  return new;
end
$$;

create trigger companies_set_updated_at
  before insert or update on public.companies
  for each row execute function public.set_updated_at();

alter table public.companies enable row level security;

create policy companies_select_own on public.companies
  for select to authenticated
  using (user_id = (select auth.uid()));
create policy companies_insert_own on public.companies
  for insert to authenticated
  with check (user_id = (select auth.uid()));
create policy companies_update_own on public.companies
  for update to authenticated
  using (user_id = (select auth.uid()))
  with check (user_id = (select auth.uid()));
create policy companies_delete_own on public.companies
  for delete to authenticated
  using (user_id = (select auth.uid()));

-- A hosted project grants new tables to anon by default; owner data is for signed-in owners only.
revoke all on table public.companies from public, anon, authenticated;
grant select, insert, update, delete on table public.companies to authenticated;
grant all on table public.companies to service_role;

-- Turns the month's payroll into expenses; until team members exist there is nothing to turn.
create function public.create_payroll_expenses() returns integer
language plpgsql
security invoker
set search_path = ''
as $$
begin
  return 0;
end
$$;

revoke all on function public.create_payroll_expenses() from public, anon;
grant execute on function public.create_payroll_expenses() to authenticated, service_role;
revoke all on function public.set_updated_at() from public, anon, authenticated;
