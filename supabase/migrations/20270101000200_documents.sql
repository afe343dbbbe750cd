-- Stored documents of a company, and the private bucket that holds their files.

create table public.documents (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  name text not null,
  category text,
  -- Set for documents of a shareholder in the ownership register; null for the vault.
  shareholder_id uuid,
  storage_path text not null,
  size_bytes bigint not null default 0 check (size_bytes >= 0),
  uploaded_at timestamptz not null default now()
);
create index documents_company_shareholder_idx on public.documents (company_id, shareholder_id);
create index documents_company_category_idx on public.documents (company_id, category, uploaded_at desc);

alter table public.documents enable row level security;

create policy documents_select_own on public.documents
  for select to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy documents_insert_own on public.documents
  for insert to authenticated
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy documents_update_own on public.documents
  for update to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())))
  with check (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));
create policy documents_delete_own on public.documents
  for delete to authenticated
  using (company_id in (select c.id from public.companies c where c.user_id = (select auth.uid())));

revoke all on table public.documents from public, anon, authenticated;
grant select, insert, update, delete on table public.documents to authenticated;
grant all on table public.documents to service_role;

-- Every object is named "<company id>/<file>"; an owner reaches only the folders of its own company.
insert into storage.buckets (id, name, public)
values ('compliance-docs', 'compliance-docs', false)
on conflict (id) do nothing;

create policy compliance_docs_select_own on storage.objects
  for select to authenticated
  using (bucket_id = 'compliance-docs'
         and (storage.foldername(name))[1] in (
           select c.id::text from public.companies c where c.user_id = (select auth.uid())));
create policy compliance_docs_insert_own on storage.objects
  for insert to authenticated
  with check (bucket_id = 'compliance-docs'
              and (storage.foldername(name))[1] in (
                select c.id::text from public.companies c where c.user_id = (select auth.uid())));
create policy compliance_docs_update_own on storage.objects
  for update to authenticated
  using (bucket_id = 'compliance-docs'
         and (storage.foldername(name))[1] in (
           select c.id::text from public.companies c where c.user_id = (select auth.uid())))
  with check (bucket_id = 'compliance-docs'
              and (storage.foldername(name))[1] in (
                select c.id::text from public.companies c where c.user_id = (select auth.uid())));
create policy compliance_docs_delete_own on storage.objects
  for delete to authenticated
  using (bucket_id = 'compliance-docs'
         and (storage.foldername(name))[1] in (
           select c.id::text from public.companies c where c.user_id = (select auth.uid())));
