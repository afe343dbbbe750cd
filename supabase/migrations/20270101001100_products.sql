-- The product catalogue of a company: goods and services with their price excluding VAT.

create table public.products (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  -- A product without a name cannot be told apart in the catalogue or on a document.
  name text not null check (btrim(name) <> ''),
  description text,
  sku text,
  -- Rand per unit excluding VAT, stored as given (never rounded).
  unit_price double precision not null,
  unit text not null default 'each',
  -- A fraction: 0.15 is 15 %.
  vat_rate double precision not null default 0.15,
  category text,
  stock_quantity double precision,
  is_active boolean not null default true,
  -- The storage object path of the picture ("<company id>/<uuid>-<file name>"), never a link.
  image_path text,
  created_at timestamptz not null default now()
);
create index products_company_name_idx on public.products (company_id, name desc);

alter table public.products enable row level security;

create policy products_select_own on public.products
  for select to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy products_insert_own on public.products
  for insert to authenticated
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy products_update_own on public.products
  for update to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())))
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy products_delete_own on public.products
  for delete to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));

revoke all on table public.products from public, anon, authenticated;
grant select, insert, update, delete on table public.products to authenticated;
grant all on table public.products to service_role;
