-- Quotes and invoices with their line items, the procedures that write a document and its items
-- in one transaction, and the procedure that adds a payment in one statement.

create table public.quotes (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  quote_number text not null check (btrim(quote_number) <> ''),
  source_deal_id uuid,
  source_project_id uuid,
  client_name text not null default '',
  client_email text not null default '',
  client_phone text not null default '',
  client_address text not null default '',
  client_vat_number text,
  status text not null default 'draft'
    constraint quotes_status_check check (status in ('draft', 'sent', 'accepted', 'declined', 'invoiced')),
  -- Amounts are rand values kept at full double precision, never rounded before storing.
  subtotal double precision not null default 0,
  vat_amount double precision not null default 0,
  total double precision not null default 0,
  notes text,
  discount_percent double precision not null default 0,
  deposit_percent double precision not null default 0,
  deposit_mode text not null default 'percent',
  deposit_amount double precision not null default 0,
  valid_until date,
  currency text not null default 'ZAR',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint quotes_number_unique unique (company_id, quote_number)
);
create index quotes_company_created_idx on public.quotes (company_id, created_at desc);

create table public.quote_items (
  id uuid primary key default gen_random_uuid(),
  quote_id uuid not null references public.quotes (id) on delete cascade,
  description text not null default '',
  quantity double precision not null default 1,
  unit_price double precision not null default 0,
  vat_rate double precision not null default 0.15,
  unit text not null default 'each',
  image_path text,
  sort_order integer not null default 0
);
create index quote_items_quote_order_idx on public.quote_items (quote_id, sort_order);

create table public.invoices (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  invoice_number text not null check (btrim(invoice_number) <> ''),
  source_deal_id uuid,
  source_project_id uuid,
  quote_id uuid references public.quotes (id) on delete set null,
  client_name text not null default '',
  client_email text not null default '',
  client_address text not null default '',
  client_vat_number text,
  status text not null default 'draft'
    constraint invoices_status_check
    check (status in ('draft', 'sent', 'partly_paid', 'paid', 'overdue', 'cancelled')),
  subtotal double precision not null default 0,
  vat_amount double precision not null default 0,
  total double precision not null default 0,
  notes text,
  discount_percent double precision not null default 0,
  deposit_percent double precision not null default 0,
  deposit_mode text not null default 'percent',
  deposit_amount double precision not null default 0,
  amount_paid double precision not null default 0,
  paid_at timestamptz,
  payment_method text not null default 'eft',
  due_date date,
  currency text not null default 'ZAR',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint invoices_number_unique unique (company_id, invoice_number)
);
create index invoices_company_created_idx on public.invoices (company_id, created_at desc);

create table public.invoice_items (
  id uuid primary key default gen_random_uuid(),
  invoice_id uuid not null references public.invoices (id) on delete cascade,
  description text not null default '',
  quantity double precision not null default 1,
  unit_price double precision not null default 0,
  vat_rate double precision not null default 0.15,
  unit text not null default 'each',
  image_path text,
  sort_order integer not null default 0
);
create index invoice_items_invoice_order_idx on public.invoice_items (invoice_id, sort_order);

-- The database's clock decides updated_at: clients send their local time without a zone.
create trigger quotes_set_updated_at
  before insert or update on public.quotes
  for each row execute function public.set_updated_at();
create trigger invoices_set_updated_at
  before insert or update on public.invoices
  for each row execute function public.set_updated_at();

-- Row-level security: documents by their company, items through their document.
alter table public.quotes enable row level security;
alter table public.quote_items enable row level security;
alter table public.invoices enable row level security;
alter table public.invoice_items enable row level security;

create policy quotes_select_own on public.quotes
  for select to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy quotes_insert_own on public.quotes
  for insert to authenticated
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy quotes_update_own on public.quotes
  for update to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())))
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy quotes_delete_own on public.quotes
  for delete to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));

create policy invoices_select_own on public.invoices
  for select to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy invoices_insert_own on public.invoices
  for insert to authenticated
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy invoices_update_own on public.invoices
  for update to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())))
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy invoices_delete_own on public.invoices
  for delete to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));

create policy quote_items_select_own on public.quote_items
  for select to authenticated
  using (quote_id in (select q.id from public.quotes q join public.companies c on c.id = q.company_id
                      where c.user_id = (select auth.uid())));
create policy quote_items_insert_own on public.quote_items
  for insert to authenticated
  with check (quote_id in (select q.id from public.quotes q join public.companies c on c.id = q.company_id
                           where c.user_id = (select auth.uid())));
create policy quote_items_update_own on public.quote_items
  for update to authenticated
  using (quote_id in (select q.id from public.quotes q join public.companies c on c.id = q.company_id
                      where c.user_id = (select auth.uid())))
  with check (quote_id in (select q.id from public.quotes q join public.companies c on c.id = q.company_id
                           where c.user_id = (select auth.uid())));
create policy quote_items_delete_own on public.quote_items
  for delete to authenticated
  using (quote_id in (select q.id from public.quotes q join public.companies c on c.id = q.company_id
                      where c.user_id = (select auth.uid())));

create policy invoice_items_select_own on public.invoice_items
  for select to authenticated
  using (invoice_id in (select i.id from public.invoices i join public.companies c on c.id = i.company_id
                        where c.user_id = (select auth.uid())));
create policy invoice_items_insert_own on public.invoice_items
  for insert to authenticated
  with check (invoice_id in (select i.id from public.invoices i join public.companies c on c.id = i.company_id
                             where c.user_id = (select auth.uid())));
create policy invoice_items_update_own on public.invoice_items
  for update to authenticated
  using (invoice_id in (select i.id from public.invoices i join public.companies c on c.id = i.company_id
                        where c.user_id = (select auth.uid())))
  with check (invoice_id in (select i.id from public.invoices i join public.companies c on c.id = i.company_id
                             where c.user_id = (select auth.uid())));
create policy invoice_items_delete_own on public.invoice_items
  for delete to authenticated
  using (invoice_id in (select i.id from public.invoices i join public.companies c on c.id = i.company_id
                        where c.user_id = (select auth.uid())));

revoke all on table public.quotes, public.quote_items, public.invoices, public.invoice_items
  from public, anon, authenticated;
grant select, insert, update, delete on table public.quotes, public.quote_items, public.invoices,
  public.invoice_items to authenticated;
grant all on table public.quotes, public.quote_items, public.invoices, public.invoice_items to service_role;

-- Helpers of the save procedures, outside the exposed schema.
create schema if not exists kestrel_private;
revoke all on schema kestrel_private from public;
grant usage on schema kestrel_private to authenticated, service_role;

-- Inserts the row, or merges the columns it carries into the stored row with the same id: columns
-- the row does not carry keep their stored values, and a key that names no column fails with the
-- backend's "column ... does not exist", which the app's legacy-schema retries look for.
create function kestrel_private.upsert_json_row(p_table regclass, p_row jsonb) returns void
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_columns text;
  v_updates text;
begin
  select string_agg(format('%I', k), ', ' order by k),
         string_agg(format('%I = excluded.%I', k, k), ', ' order by k) filter (where k <> 'id')
    into v_columns, v_updates
    from jsonb_object_keys(p_row) as k;
  if v_columns is null then
    raise exception 'A document row needs at least its id' using errcode = '22023';
  end if;
  execute format('insert into %s as t (%s) select %s from jsonb_populate_record(null::%s, $1) '
                 'on conflict (id) do update set %s',
                 p_table, v_columns, v_columns, p_table, coalesce(v_updates, 'id = excluded.id'))
    using p_row;
end
$$;

-- Writes a document row, drops the stored items no longer listed, then upserts every listed item
-- with its position as sort_order, all in the caller's transaction.
create function kestrel_private.save_document(p_documents regclass, p_items regclass, p_parent_column text,
                                              p_document jsonb, p_item_rows jsonb) returns void
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_id uuid := (p_document ->> 'id')::uuid;
  v_item jsonb;
  v_position bigint;
begin
  if v_id is null then
    raise exception 'A document needs an id' using errcode = '22023';
  end if;
  if jsonb_typeof(coalesce(p_item_rows, '[]'::jsonb)) <> 'array' then
    raise exception 'The items must be a list' using errcode = '22023';
  end if;
  perform kestrel_private.upsert_json_row(p_documents, p_document);
  execute format('delete from %s where %I = $1 and not (id::text = any ($2))', p_items, p_parent_column)
    using v_id, array(select e ->> 'id' from jsonb_array_elements(coalesce(p_item_rows, '[]'::jsonb)) e
                      where e ->> 'id' is not null);
  for v_item, v_position in
    select e, o - 1 from jsonb_array_elements(coalesce(p_item_rows, '[]'::jsonb)) with ordinality as t(e, o)
  loop
    perform kestrel_private.upsert_json_row(
      p_items, v_item || jsonb_build_object(p_parent_column, v_id, 'sort_order', v_position));
  end loop;
end
$$;

revoke all on function kestrel_private.upsert_json_row(regclass, jsonb) from public;
revoke all on function kestrel_private.save_document(regclass, regclass, text, jsonb, jsonb) from public;
grant execute on function kestrel_private.upsert_json_row(regclass, jsonb) to authenticated, service_role;
grant execute on function kestrel_private.save_document(regclass, regclass, text, jsonb, jsonb)
  to authenticated, service_role;

create function public.save_quote(p_quote jsonb, p_items jsonb) returns void
language plpgsql
security invoker
set search_path = ''
as $$
begin
  perform kestrel_private.save_document('public.quotes', 'public.quote_items', 'quote_id', p_quote, p_items);
end
$$;

create function public.save_invoice(p_invoice jsonb, p_items jsonb) returns void
language plpgsql
security invoker
set search_path = ''
as $$
begin
  perform kestrel_private.save_document('public.invoices', 'public.invoice_items', 'invoice_id', p_invoice, p_items);
end
$$;

-- Adds a payment in one statement, so two payments recorded at once both count. What is paid stays
-- between 0 and the total. No row (missing, or another company's) gives no result.
create function public.record_invoice_payment(p_invoice_id uuid, p_amount double precision,
                                              p_payment_method text, p_paid_at timestamptz)
returns setof public.invoices
language plpgsql
security invoker
set search_path = ''
as $$
begin
  if p_amount is null or p_amount < 0 then
    raise exception 'A payment amount cannot be negative.' using errcode = '22023';
  end if;
  return query
    update public.invoices
       set amount_paid = least(greatest(coalesce(amount_paid, 0) + p_amount, 0), greatest(coalesce(total, 0), 0)),
           payment_method = coalesce(p_payment_method, payment_method),
           paid_at = p_paid_at
     where id = p_invoice_id
    returning *;
end
$$;

revoke all on function public.save_quote(jsonb, jsonb) from public, anon;
revoke all on function public.save_invoice(jsonb, jsonb) from public, anon;
revoke all on function public.record_invoice_payment(uuid, double precision, text, timestamptz) from public, anon;
grant execute on function public.save_quote(jsonb, jsonb) to authenticated, service_role;
grant execute on function public.save_invoice(jsonb, jsonb) to authenticated, service_role;
grant execute on function public.record_invoice_payment(uuid, double precision, text, timestamptz)
  to authenticated, service_role;
