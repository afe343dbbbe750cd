-- One rule for "the caller may act for this company": every policy of a company-scoped table and of
-- the company folders in storage asks kestrel_private.owns_company, so widening who acts for a
-- company is a change to that function alone. The policies of public.companies keep testing user_id:
-- their checks must judge the row being written, which a lookup of the stored row cannot.

-- Runs as its owner so the answer does not hang on what the caller may read of public.companies.
create function kestrel_private.owns_company(company uuid) returns boolean
language sql stable
security definer
set search_path = ''
as $$
  select exists (select 1 from public.companies c
                  where c.id = owns_company.company and c.user_id = (select auth.uid()))
$$;

-- The company whose folder holds a storage object: its first folder when that is a company id
-- written as PostgreSQL writes uuids, else null, so odd names are refused rather than failing a cast.
create function kestrel_private.folder_company(object_name text) returns uuid
language sql immutable
set search_path = ''
as $$
  select case when f ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then f::uuid end
    from (select (storage.foldername(object_name))[1] as f) folder
$$;

-- Policies run with the caller's rights; only signed-in owners reach company data, so anon gets none.
revoke all on function kestrel_private.owns_company(uuid) from public, anon;
revoke all on function kestrel_private.folder_company(text) from public, anon;
grant execute on function kestrel_private.owns_company(uuid) to authenticated;
grant execute on function kestrel_private.folder_company(text) to authenticated;

-- Tables with a company_id of their own.
drop policy app_settings_select_own on public.app_settings;
drop policy app_settings_insert_own on public.app_settings;
drop policy app_settings_update_own on public.app_settings;
drop policy app_settings_delete_own on public.app_settings;
create policy app_settings_select_own on public.app_settings
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy app_settings_insert_own on public.app_settings
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy app_settings_update_own on public.app_settings
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy app_settings_delete_own on public.app_settings
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

drop policy documents_select_own on public.documents;
drop policy documents_insert_own on public.documents;
drop policy documents_update_own on public.documents;
drop policy documents_delete_own on public.documents;
create policy documents_select_own on public.documents
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy documents_insert_own on public.documents
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy documents_update_own on public.documents
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy documents_delete_own on public.documents
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

drop policy quotes_select_own on public.quotes;
drop policy quotes_insert_own on public.quotes;
drop policy quotes_update_own on public.quotes;
drop policy quotes_delete_own on public.quotes;
create policy quotes_select_own on public.quotes
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy quotes_insert_own on public.quotes
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy quotes_update_own on public.quotes
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy quotes_delete_own on public.quotes
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

drop policy invoices_select_own on public.invoices;
drop policy invoices_insert_own on public.invoices;
drop policy invoices_update_own on public.invoices;
drop policy invoices_delete_own on public.invoices;
create policy invoices_select_own on public.invoices
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy invoices_insert_own on public.invoices
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy invoices_update_own on public.invoices
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy invoices_delete_own on public.invoices
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

drop policy products_select_own on public.products;
drop policy products_insert_own on public.products;
drop policy products_update_own on public.products;
drop policy products_delete_own on public.products;
create policy products_select_own on public.products
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy products_insert_own on public.products
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id));
create policy products_update_own on public.products
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id));
create policy products_delete_own on public.products
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

-- Items through the company of their document: one document looked up per item, where a list of
-- the caller's documents would read every document of the database.
drop policy quote_items_select_own on public.quote_items;
drop policy quote_items_insert_own on public.quote_items;
drop policy quote_items_update_own on public.quote_items;
drop policy quote_items_delete_own on public.quote_items;
create policy quote_items_select_own on public.quote_items
  for select to authenticated
  using (exists (select 1 from public.quotes q
                 where q.id = quote_id and kestrel_private.owns_company(q.company_id)));
create policy quote_items_insert_own on public.quote_items
  for insert to authenticated
  with check (exists (select 1 from public.quotes q
                      where q.id = quote_id and kestrel_private.owns_company(q.company_id)));
create policy quote_items_update_own on public.quote_items
  for update to authenticated
  using (exists (select 1 from public.quotes q
                 where q.id = quote_id and kestrel_private.owns_company(q.company_id)))
  with check (exists (select 1 from public.quotes q
                      where q.id = quote_id and kestrel_private.owns_company(q.company_id)));
create policy quote_items_delete_own on public.quote_items
  for delete to authenticated
  using (exists (select 1 from public.quotes q
                 where q.id = quote_id and kestrel_private.owns_company(q.company_id)));

drop policy invoice_items_select_own on public.invoice_items;
drop policy invoice_items_insert_own on public.invoice_items;
drop policy invoice_items_update_own on public.invoice_items;
drop policy invoice_items_delete_own on public.invoice_items;
create policy invoice_items_select_own on public.invoice_items
  for select to authenticated
  using (exists (select 1 from public.invoices i
                 where i.id = invoice_id and kestrel_private.owns_company(i.company_id)));
create policy invoice_items_insert_own on public.invoice_items
  for insert to authenticated
  with check (exists (select 1 from public.invoices i
                      where i.id = invoice_id and kestrel_private.owns_company(i.company_id)));
create policy invoice_items_update_own on public.invoice_items
  for update to authenticated
  using (exists (select 1 from public.invoices i
                 where i.id = invoice_id and kestrel_private.owns_company(i.company_id)))
  with check (exists (select 1 from public.invoices i
                      where i.id = invoice_id and kestrel_private.owns_company(i.company_id)));
create policy invoice_items_delete_own on public.invoice_items
  for delete to authenticated
  using (exists (select 1 from public.invoices i
                 where i.id = invoice_id and kestrel_private.owns_company(i.company_id)));

-- Storage: "<company id>/<file>" in the compliance-docs bucket.
drop policy compliance_docs_select_own on storage.objects;
drop policy compliance_docs_insert_own on storage.objects;
drop policy compliance_docs_update_own on storage.objects;
drop policy compliance_docs_delete_own on storage.objects;
create policy compliance_docs_select_own on storage.objects
  for select to authenticated
  using (bucket_id = 'compliance-docs'
         and kestrel_private.owns_company(kestrel_private.folder_company(name)));
create policy compliance_docs_insert_own on storage.objects
  for insert to authenticated
  with check (bucket_id = 'compliance-docs'
              and kestrel_private.owns_company(kestrel_private.folder_company(name)));
create policy compliance_docs_update_own on storage.objects
  for update to authenticated
  using (bucket_id = 'compliance-docs'
         and kestrel_private.owns_company(kestrel_private.folder_company(name)))
  with check (bucket_id = 'compliance-docs'
              and kestrel_private.owns_company(kestrel_private.folder_company(name)));
create policy compliance_docs_delete_own on storage.objects
  for delete to authenticated
  using (bucket_id = 'compliance-docs'
         and kestrel_private.owns_company(kestrel_private.folder_company(name)));
