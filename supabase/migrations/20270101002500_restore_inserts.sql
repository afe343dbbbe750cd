-- Cheaper row triggers for bulk writes such as a restore into an emptied company.
--
-- The same-company link check turned the whole new row into JSON to read one column, for every row
-- written, even when the row links to nothing (most invoices have no quote, most expenses no payroll
-- member). The function already let such a row pass; the trigger's WHEN clause now decides that
-- without calling it. A named link is checked exactly as before.

drop trigger invoices_quote_same_company on public.invoices;
create trigger invoices_quote_same_company
  before insert or update of quote_id, company_id on public.invoices
  for each row when (new.quote_id is not null)
  execute function kestrel_private.require_same_company_link('quote_id', 'public.quotes', 'invoices_quote_id_fkey');

drop trigger expenses_payroll_member_same_company on public.expenses;
create trigger expenses_payroll_member_same_company
  before insert or update of payroll_member_id, company_id on public.expenses
  for each row when (new.payroll_member_id is not null)
  execute function kestrel_private.require_same_company_link('payroll_member_id', 'public.team_members',
                                                             'expenses_payroll_member_id_fkey');

drop trigger projects_client_same_company on public.projects;
create trigger projects_client_same_company
  before insert or update of client_id, company_id on public.projects
  for each row when (new.client_id is not null)
  execute function kestrel_private.require_same_company_link('client_id', 'public.clients', 'projects_client_id_fkey');

drop trigger deals_client_same_company on public.deals;
create trigger deals_client_same_company
  before insert or update of client_id, company_id on public.deals
  for each row when (new.client_id is not null)
  execute function kestrel_private.require_same_company_link('client_id', 'public.clients', 'deals_client_id_fkey');

drop trigger tickets_client_same_company on public.tickets;
create trigger tickets_client_same_company
  before insert or update of client_id, company_id on public.tickets
  for each row when (new.client_id is not null)
  execute function kestrel_private.require_same_company_link('client_id', 'public.clients', 'tickets_client_id_fkey');

-- The restore's work table holds each parent row apart from its embedded children, so the table's
-- later passes read small rows.
create or replace function public.restore_company_backup(p_backup jsonb, p_restore uuid default null) returns jsonb
language plpgsql
security invoker
set search_path = ''
-- The rows of a large file are sorted and counted in memory rather than on disk.
set work_mem = '64MB'
as $$
declare
  v_tables constant text[] := array['clients', 'products', 'team_members', 'shareholders', 'tickets', 'deals',
                                    'projects', 'tasks', 'quotes', 'quote_items', 'invoices', 'invoice_items',
                                    'expenses', 'documents', 'client_interactions', 'vehicles', 'fleet_trips',
                                    'fleet_fuel_logs', 'fleet_maintenance', 'fleet_inspections', 'fleet_incidents',
                                    'job_cards', 'companion_time_entries', 'companion_presence',
                                    'companion_notifications'];
  v_company uuid;
  v_profile jsonb;
  v_settings jsonb;
  v_columns text[];
  v_key text;
  v_dropped text[];
  v_report jsonb := jsonb_build_object('rows', '[]'::jsonb, 'dropped_columns', '{}'::jsonb,
                                       'emptied_paths', '[]'::jsonb);
  v_table text;
begin
  if auth.uid() is null then
    raise exception 'Not signed in' using errcode = '42501';
  end if;
  if p_backup is null or jsonb_typeof(p_backup) <> 'object'
     or exists (select 1 from unnest(v_tables) t where jsonb_typeof(p_backup -> t) not in ('array', 'null')) then
    raise exception 'This file is not a Kestrel SA backup' using errcode = '22023';
  end if;

  -- Every row once, in the order given; the work table goes with the transaction.
  if to_regclass('pg_temp.restore_input') is not null then
    drop table pg_temp.restore_input;
  end if;
  -- A parent's embedded children wait in kids, apart from its own members: a row with its children
  -- is too large to be stored inline, and each later look at one of its members would unpack the
  -- whole of it again.
  create temp table restore_input (
    o bigint generated always as identity,
    tbl text not null,
    r jsonb not null,
    kids jsonb
  ) on commit drop;
  insert into pg_temp.restore_input (tbl, r, kids)
  select m.t, case when k.child is null then e.r else e.r - k.child end, e.r -> k.child
    from unnest(v_tables) with ordinality m(t, n)
         cross join lateral (select case when m.t = 'projects' then 'tasks' when m.t = 'quotes' then 'quote_items'
                                         when m.t = 'invoices' then 'invoice_items' end as child) c,
         jsonb_array_elements(case jsonb_typeof(p_backup -> m.t) when 'array' then p_backup -> m.t
                              else '[]'::jsonb end) with ordinality e(r, o)
         cross join lateral (select case when jsonb_typeof(e.r) = 'object' then c.child end as child) k
   order by m.n, e.o;
  if p_restore is not null then
    insert into pg_temp.restore_input (tbl, r, kids)
    select s.table_name, case when k.child is null then s.row_data else s.row_data - k.child end,
           s.row_data -> k.child
      from kestrel_private.take_staged_rows(p_restore) s
           cross join lateral (select case when s.table_name = 'projects' then 'tasks'
                                           when s.table_name = 'quotes' then 'quote_items'
                                           when s.table_name = 'invoices' then 'invoice_items' end as child) c
           cross join lateral (select case when jsonb_typeof(s.row_data) = 'object' then c.child end as child) k
     where s.table_name = any (v_tables);
  end if;
  -- Children embedded in their parent join the child's own rows.
  insert into pg_temp.restore_input (tbl, r)
  select c.child, e.r
    from (values ('projects', 'tasks'), ('quotes', 'quote_items'), ('invoices', 'invoice_items')) c(parent, child)
    join pg_temp.restore_input p on p.tbl = c.parent and jsonb_typeof(p.kids) = 'array',
         jsonb_array_elements(p.kids) with ordinality e(r, o)
   order by p.o, e.o;
  if exists (select 1 from pg_temp.restore_input i where jsonb_typeof(i.r) <> 'object') then
    raise exception 'This file is not a Kestrel SA backup' using errcode = '22023';
  end if;
  create index on pg_temp.restore_input (tbl, o);

  select c.id into v_company from public.companies c where c.user_id = auth.uid();
  if v_company is null then
    insert into public.companies (user_id) values (auth.uid()) returning id into v_company;
  end if;

  -- The profile goes onto the caller's own row; its id and owner never change.
  v_profile := p_backup -> 'company';
  if jsonb_typeof(v_profile) = 'object' then
    v_profile := v_profile - array['id', 'user_id', 'created_at', 'updated_at'];
    select array_agg(a.attname::text) into v_columns
      from pg_attribute a where a.attrelid = 'public.companies'::regclass and a.attnum > 0 and not a.attisdropped;
    v_dropped := '{}';
    for v_key in select k from jsonb_object_keys(v_profile) k where not (k = any (v_columns)) loop
      v_profile := v_profile - v_key;
      v_dropped := v_dropped || v_key;
    end loop;
    if cardinality(v_dropped) > 0 then
      v_report := jsonb_set(v_report, '{dropped_columns,companies}', to_jsonb(v_dropped));
    end if;
    if v_profile <> '{}'::jsonb then
      execute format('update public.companies set (%s) = (select %s from jsonb_populate_record(null::public.companies, $1)) '
                     'where id = $2',
                     (select string_agg(format('%I', k), ', ') from jsonb_object_keys(v_profile) k),
                     (select string_agg(format('%I', k), ', ') from jsonb_object_keys(v_profile) k))
        using v_profile, v_company;
    end if;
    v_report := jsonb_set(v_report, '{rows}', (v_report -> 'rows')
                          || jsonb_build_array(jsonb_build_object('table', 'companies', 'rows', 1)));
  end if;

  -- One settings row per company: an existing one keeps its id.
  v_settings := p_backup -> 'app_settings';
  if jsonb_typeof(v_settings) = 'object' then
    select s.id::text into v_key from public.app_settings s where s.company_id = v_company;
    if v_key is not null then
      v_settings := v_settings || jsonb_build_object('id', v_key);
    end if;
    insert into pg_temp.restore_input (tbl, r) values ('app_settings', v_settings);
    v_report := kestrel_private.restore_table('app_settings', v_company, v_report);
  end if;

  foreach v_table in array v_tables loop
    v_report := kestrel_private.restore_table(v_table, v_company, v_report);
  end loop;
  drop table pg_temp.restore_input;
  return v_report;
end
$$;
