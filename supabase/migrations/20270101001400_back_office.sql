-- Back office: expenses, the team register with its payroll, and the beneficial-ownership register.

-- Team members: people of the company, with the access code they sign in to Companion mode with.
create table public.team_members (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  full_name text not null,
  email text not null default '',
  -- The name Companion mode greets the member with.
  display_name text,
  role text not null default 'member',
  department text,
  phone text,
  -- Monthly salary in rand, stored as given.
  salary double precision,
  companion_access boolean not null default false,
  -- The companion sign-in finds a member by the code alone, so it is unique across all companies.
  -- Capital letters without I and O, digits 2 to 9: nothing a reader can mistake.
  companion_ref text unique check (companion_ref ~ '^[A-HJ-NP-Z2-9]{8}$'),
  is_active boolean not null default true,
  joined_at date,
  pay_date integer check (pay_date between 1 and 31),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index team_members_company_name_idx on public.team_members (company_id, full_name desc);

create trigger team_members_set_updated_at
  before insert or update on public.team_members
  for each row execute function public.set_updated_at();

-- Expenses of a company; payroll rows also name the member and month they pay.
create table public.expenses (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  category text not null default 'office',
  description text not null default '',
  -- Rand, VAT included, stored as given (never rounded).
  amount double precision not null,
  vat_claimable boolean not null default false,
  vat_amount double precision not null default 0,
  -- Storage object path of the receipt in compliance-docs, never a link.
  receipt_url text,
  date date not null,
  payroll_member_id uuid references public.team_members (id) on delete set null,
  payroll_month date,
  created_at timestamptz not null default now(),
  -- One salary per member and month, however many payroll runs race.
  constraint expenses_payroll_once unique (payroll_member_id, payroll_month)
);
create index expenses_company_date_idx on public.expenses (company_id, date desc);

-- The beneficial-ownership register.
create table public.shareholders (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  full_name text not null,
  id_number text,
  -- Per cent of the company; null counts as 0.
  percentage double precision check (percentage > 0 and percentage <= 100),
  address text,
  nationality text default 'South African',
  is_beneficial_owner boolean default true,
  created_at timestamptz not null default now(),
  -- Target of the documents' key, which also pins the document's company.
  unique (id, company_id)
);
create index shareholders_company_idx on public.shareholders (company_id, percentage desc);

-- A shareholder's documents belong to the same company and go with the shareholder.
alter table public.documents
  add constraint documents_shareholder_fkey foreign key (shareholder_id, company_id)
  references public.shareholders (id, company_id) on delete cascade;

alter table public.team_members enable row level security;
alter table public.expenses enable row level security;
alter table public.shareholders enable row level security;

create policy team_members_select_own on public.team_members
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy team_members_insert_own on public.team_members
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy team_members_update_own on public.team_members
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy team_members_delete_own on public.team_members
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

create policy expenses_select_own on public.expenses
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy expenses_insert_own on public.expenses
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy expenses_update_own on public.expenses
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy expenses_delete_own on public.expenses
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

create policy shareholders_select_own on public.shareholders
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy shareholders_insert_own on public.shareholders
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy shareholders_update_own on public.shareholders
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy shareholders_delete_own on public.shareholders
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

revoke all on table public.team_members, public.expenses, public.shareholders from public, anon, authenticated;
grant select, insert, update, delete on table public.team_members, public.expenses, public.shareholders
  to authenticated;
grant all on table public.team_members, public.expenses, public.shareholders to service_role;

-- Books this month's due salaries of the caller's company as expenses and returns how many it
-- booked. A member is due once the month's pay day (the pay date, or the month's last day when
-- shorter) has come on the South African calendar, and not before the member was added. Earlier
-- months are never booked. The unique key, not a prior read, keeps racing calls from booking twice.
create or replace function public.create_payroll_expenses() returns integer
language plpgsql
security invoker
set search_path = ''
as $$
declare
  today date := (now() at time zone 'Africa/Johannesburg')::date;
  month_start date := today - (extract(day from today)::integer - 1);
  last_day integer := extract(day from (month_start + interval '1 month' - interval '1 day'))::integer;
  booked integer;
begin
  with due as (
    select m.id, m.company_id, m.full_name, m.salary,
           month_start + (least(m.pay_date, last_day) - 1) as pay_day,
           (m.created_at at time zone 'Africa/Johannesburg')::date as added_on
      from public.team_members m
      join public.companies c on c.id = m.company_id and c.user_id = (select auth.uid())
     where m.is_active and m.salary > 0 and m.pay_date is not null
  ), booking as (
    insert into public.expenses (company_id, category, description, amount, vat_claimable, vat_amount, date,
                                 payroll_member_id, payroll_month)
    select d.company_id, 'salaries', 'Salary: ' || d.full_name, d.salary, false, 0, d.pay_day, d.id, month_start
      from due d
     where d.pay_day <= today and d.pay_day >= d.added_on
    on conflict on constraint expenses_payroll_once do nothing
    returning 1
  )
  select count(*) into booked from booking;
  return booked;
end
$$;

revoke all on function public.create_payroll_expenses() from public, anon;
grant execute on function public.create_payroll_expenses() to authenticated, service_role;

-- Adds a deposit to the company's running total in one statement, so two deposits never lose one.
create function public.add_cash_deposit(amount double precision) returns double precision
language plpgsql
security invoker
set search_path = ''
as $$
declare
  total numeric;
begin
  if add_cash_deposit.amount is null or add_cash_deposit.amount <= 0 then
    raise exception 'Deposit amount must be greater than 0' using errcode = '22023';
  end if;
  insert into public.app_settings as s (company_id, cash_deposit)
  select c.id, add_cash_deposit.amount::numeric from public.companies c where c.user_id = (select auth.uid())
  on conflict (company_id) do update set cash_deposit = coalesce(s.cash_deposit, 0) + excluded.cash_deposit
  returning s.cash_deposit into total;
  if total is null then
    raise exception 'No company' using errcode = '42501';
  end if;
  return total::double precision;
end
$$;

revoke all on function public.add_cash_deposit(double precision) from public, anon;
grant execute on function public.add_cash_deposit(double precision) to authenticated, service_role;
