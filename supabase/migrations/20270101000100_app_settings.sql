-- Document defaults, banking details, funds and notice switches of a company: one row per company.
-- Column defaults are the app's defaults, so a row made by a partial upsert reads like a fresh record.

create table public.app_settings (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null unique references public.companies (id) on delete cascade,
  invoice_prefix text default 'INV-',
  quote_prefix text default 'QUO-',
  payment_terms_days integer default 30,
  payment_notes text default '',
  bank_name text default '',
  bank_account text default '',
  bank_branch text default '',
  bank_account_type text default 'Cheque',
  theme_id text default 'kestrel',
  default_terms text default '',
  include_default_terms boolean default true,
  default_doc_template_id text default 'corporate',
  companion_notify_clients boolean default true,
  companion_notify_expenses boolean default true,
  companion_notify_deposits boolean default true,
  companion_notify_projects boolean default true,
  companion_notify_tickets boolean default true,
  companion_notify_job_cards boolean default true,
  -- Roles joined with ",".
  companion_required_roles text default '',
  financial_year_end_day integer default 28,
  sars_reminder_days_before integer default 30,
  -- Rand amounts, stored exactly as sent.
  starting_balance numeric default 0,
  cash_deposit numeric default 0,
  initial_balance_locked boolean default false,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create trigger app_settings_set_updated_at
  before insert or update on public.app_settings
  for each row execute function public.set_updated_at();

alter table public.app_settings enable row level security;

create policy app_settings_select_own on public.app_settings
  for select to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy app_settings_insert_own on public.app_settings
  for insert to authenticated
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy app_settings_update_own on public.app_settings
  for update to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())))
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy app_settings_delete_own on public.app_settings
  for delete to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));

revoke all on table public.app_settings from public, anon, authenticated;
grant select, insert, update, delete on table public.app_settings to authenticated;
grant all on table public.app_settings to service_role;
