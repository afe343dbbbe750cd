-- Policies that ask about the caller's companies once per statement instead of once per row.
--
-- kestrel_private.owns_company runs as its owner, so PostgreSQL cannot inline it: a policy calling it
-- on company_id pays a function call with its own query for every row read or written, which makes
-- bulk writes (a restore of 50,000 invoice items) several times slower than the rows themselves.
-- The one rule for "the caller may act for this company" moves into caller_company_ids; a policy
-- compares company_id with that list computed once for the statement (an InitPlan), which also lets
-- an index on company_id serve a read that names no company. owns_company stays, asking the same
-- list, for the storage policies and the functions that call it.

create function kestrel_private.caller_company_ids() returns setof uuid
language sql stable
security definer
set search_path = ''
rows 1
as $$
  select c.id from public.companies c where c.user_id = (select auth.uid())
$$;

revoke all on function kestrel_private.caller_company_ids() from public, anon;
grant execute on function kestrel_private.caller_company_ids() to authenticated, service_role;

create or replace function kestrel_private.owns_company(company uuid) returns boolean
language sql stable
security definer
set search_path = ''
as $$
  select owns_company.company is not null
     and owns_company.company = any (array(select kestrel_private.caller_company_ids()))
$$;

-- Every policy of a public table that calls owns_company on a column, directly or through the
-- parent row of an item, gets the same test with the list instead. Nothing else in a policy
-- changes, so the extra checks some tables carry (a vehicle's driver, a project's client) stay.
do $$
declare
  v_policy record;
  v_call constant text := 'kestrel_private\.owns_company\(((?:[a-z_][a-z0-9_]*\.)?[a-z_][a-z0-9_]*)\)';
  v_list constant text := '(\1 = ANY (ARRAY(SELECT kestrel_private.caller_company_ids())))';
  v_using text;
  v_check text;
  v_path text := current_setting('search_path');
begin
  -- Every name in the policies' text comes out schema-qualified.
  perform set_config('search_path', '', true);
  for v_policy in
    select p.schemaname, p.tablename, p.policyname, p.qual, p.with_check
      from pg_policies p
     where p.schemaname = 'public'
       and (p.qual ~ v_call or p.with_check ~ v_call)
  loop
    v_using := regexp_replace(v_policy.qual, v_call, v_list, 'g');
    v_check := regexp_replace(v_policy.with_check, v_call, v_list, 'g');
    execute format('alter policy %I on %I.%I', v_policy.policyname, v_policy.schemaname, v_policy.tablename)
         || coalesce(' using (' || v_using || ')', '')
         || coalesce(' with check (' || v_check || ')', '');
  end loop;

  if exists (select 1 from pg_policies p
              where p.schemaname = 'public'
                and (p.qual ~ 'owns_company' or p.with_check ~ 'owns_company')) then
    raise exception 'a policy of a public table still calls owns_company per row';
  end if;
  perform set_config('search_path', v_path, true);
end
$$;
