-- Backup restore and company data reset. Both run as the caller, so row-level security decides what
-- they may touch, and each is one transaction: a restore that fails writes nothing.

-- A stored file of a company lies in its own folder; "manual/" marks a record without a file. Older
-- rows are left as they are.
alter table public.documents
  add constraint documents_storage_path_own_folder
  check (btrim(storage_path) = ''
         or btrim(storage_path) like 'manual/%'
         or (starts_with(storage_path, company_id::text || '/') and position('..' in storage_path) = 0))
  not valid;

-- The same rule for a path about to be written into a company.
create function kestrel_private.path_in_company(p_path text, p_company uuid) returns boolean
language sql
immutable
set search_path = ''
as $$
  select btrim(coalesce(p_path, '')) = ''
      or btrim(p_path) like 'manual/%'
      or (starts_with(p_path, p_company::text || '/') and position('..' in p_path) = 0)
$$;

-- Deletes the caller's company; every company table cascades from it. Without a company nothing happens.
create function public.reset_current_company_data() returns void
language plpgsql
security invoker
set search_path = ''
as $$
begin
  if auth.uid() is null then
    raise exception 'Not signed in' using errcode = '42501';
  end if;
  delete from public.companies where user_id = auth.uid();
end
$$;

-- True when a row with one of these ids exists in the table and belongs to another company. The
-- caller cannot see such rows, so this looks past row-level security; it answers nothing but yes or no.
create function kestrel_private.ids_of_another_company(p_table text, p_ids uuid[], p_company uuid) returns boolean
language plpgsql
security definer
stable
set search_path = ''
as $$
declare
  v_found boolean;
begin
  if cardinality(p_ids) is null or cardinality(p_ids) = 0 then
    return false;
  end if;
  case p_table
    when 'quote_items' then
      select exists(select 1 from public.quote_items i join public.quotes p on p.id = i.quote_id
                    where i.id = any (p_ids) and p.company_id <> p_company) into v_found;
    when 'invoice_items' then
      select exists(select 1 from public.invoice_items i join public.invoices p on p.id = i.invoice_id
                    where i.id = any (p_ids) and p.company_id <> p_company) into v_found;
    when 'tasks' then
      select exists(select 1 from public.tasks i join public.projects p on p.id = i.project_id
                    where i.id = any (p_ids) and p.company_id <> p_company) into v_found;
    when 'client_interactions' then
      select exists(select 1 from public.client_interactions i join public.clients p on p.id = i.client_id
                    where i.id = any (p_ids) and p.company_id <> p_company) into v_found;
    else
      if p_table not in ('app_settings', 'clients', 'products', 'team_members', 'shareholders', 'tickets',
                         'deals', 'projects', 'quotes', 'invoices', 'expenses', 'documents', 'vehicles',
                         'fleet_trips', 'fleet_fuel_logs', 'fleet_maintenance', 'fleet_inspections',
                         'fleet_incidents', 'job_cards', 'companion_time_entries', 'companion_presence',
                         'companion_notifications') then
        raise exception 'Unknown table %', p_table using errcode = '22023';
      end if;
      execute format('select exists(select 1 from public.%I where id = any ($1) and company_id <> $2)', p_table)
        into v_found using p_ids, p_company;
  end case;
  return v_found;
end
$$;

-- Writes one table's rows of a backup into the company and adds what it did to the report. Rows
-- go in one statement per set of members, so a large backup is not written row by row.
create function kestrel_private.restore_rows(p_table text, p_rows jsonb, p_company uuid, p_report jsonb)
returns jsonb
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_regclass regclass := format('public.%I', p_table)::regclass;
  -- Embedded children and derived marks belong to the file, not to the table.
  v_file_only constant text[] := array['quote_items', 'invoice_items', 'tasks', 'is_converted'];
  v_columns text[];
  v_dropped text[];
  v_rows jsonb;
  v_emptied jsonb := '[]'::jsonb;
  v_group record;
  v_list text;
  v_updates text;
begin
  if p_rows is null or jsonb_typeof(p_rows) = 'null' then
    p_rows := '[]'::jsonb;
  end if;
  if jsonb_typeof(p_rows) <> 'array'
     or exists (select 1 from jsonb_array_elements(p_rows) e where jsonb_typeof(e) <> 'object') then
    raise exception 'This file is not a Kestrel SA backup' using errcode = '22023';
  end if;
  select array_agg(a.attname::text) into v_columns
    from pg_attribute a where a.attrelid = v_regclass and a.attnum > 0 and not a.attisdropped;
  select coalesce(array_agg(distinct k order by k), '{}') into v_dropped
    from jsonb_array_elements(p_rows) e, jsonb_object_keys(e) k
   where not (k = any (v_columns)) and not (k = any (v_file_only));

  -- Every row in the caller's company; a row named twice is written once, as last given.
  select coalesce(jsonb_agg(r order by o), '[]'::jsonb) into v_rows
    from (select distinct on (coalesce(r ->> 'id', o::text)) r, o
            from (select (e - v_dropped - v_file_only)
                         || case when 'company_id' = any (v_columns) then jsonb_build_object('company_id', p_company)
                                 else '{}'::jsonb end as r, o
                    from jsonb_array_elements(p_rows) with ordinality t(e, o)) x
           order by coalesce(r ->> 'id', o::text), o desc) y;

  -- A stored file outside the company's own folder is not the company's: the row keeps no path.
  if p_table = 'documents' then
    select coalesce(jsonb_agg(r -> 'storage_path' order by o) filter (where not own), '[]'::jsonb),
           coalesce(jsonb_agg(case when own then r else r || jsonb_build_object('storage_path', '') end order by o),
                    '[]'::jsonb)
      into v_emptied, v_rows
      from (select r, o, kestrel_private.path_in_company(r ->> 'storage_path', p_company) as own
              from jsonb_array_elements(v_rows) with ordinality t(r, o)) d;
  end if;

  if kestrel_private.ids_of_another_company(
       p_table, array(select (r ->> 'id')::uuid from jsonb_array_elements(v_rows) r where r ->> 'id' is not null),
       p_company) then
    raise exception 'This backup holds records of another company' using errcode = '42501';
  end if;

  for v_group in
    select keys, jsonb_agg(r order by o) as rows
      from (select r, o, array(select k from jsonb_object_keys(r) k order by k) as keys
              from jsonb_array_elements(v_rows) with ordinality t(r, o)) g
     group by keys
  loop
    if cardinality(v_group.keys) = 0 then
      raise exception 'A restored row needs at least one column' using errcode = '22023';
    end if;
    select string_agg(format('%I', k), ', '), string_agg(format('%1$I = excluded.%1$I', k), ', ') filter (where k <> 'id')
      into v_list, v_updates
      from unnest(v_group.keys) k;
    execute format('insert into %s as t (%s) select %s from jsonb_populate_recordset(null::%s, $1) '
                   'on conflict (id) do update set %s',
                   v_regclass, v_list, v_list, v_regclass, coalesce(v_updates, 'id = excluded.id'))
      using v_group.rows;
  end loop;

  p_report := jsonb_set(p_report, '{rows}', (p_report -> 'rows')
                        || jsonb_build_array(jsonb_build_object('table', p_table, 'rows', jsonb_array_length(v_rows))));
  if cardinality(v_dropped) > 0 then
    p_report := jsonb_set(p_report, array['dropped_columns', p_table], to_jsonb(v_dropped));
  end if;
  p_report := jsonb_set(p_report, '{emptied_paths}', (p_report -> 'emptied_paths') || v_emptied);
  return p_report;
end
$$;

-- A large backup reaches the backend in parts (a request body is limited); the parts wait here, each
-- visible to its owner only, until the restore that names them takes them in its own transaction.
create table kestrel_private.backup_stage (
  id bigserial primary key,
  restore_id uuid not null,
  user_id uuid not null references auth.users (id) on delete cascade,
  table_name text not null,
  rows jsonb not null check (jsonb_typeof(rows) = 'array'),
  created_at timestamptz not null default now()
);
create index backup_stage_restore_idx on kestrel_private.backup_stage (user_id, restore_id, id);
revoke all on kestrel_private.backup_stage from public;

-- Keeps one part of a backup for the caller's coming restore. Parts a failed restore left behind are
-- removed after a day.
create function public.stage_backup_rows(p_restore uuid, p_table text, p_rows jsonb) returns void
language plpgsql
security definer
set search_path = ''
as $$
begin
  if auth.uid() is null then
    raise exception 'Not signed in' using errcode = '42501';
  end if;
  if p_restore is null or p_table is null or jsonb_typeof(p_rows) is distinct from 'array' then
    raise exception 'This file is not a Kestrel SA backup' using errcode = '22023';
  end if;
  delete from kestrel_private.backup_stage where user_id = auth.uid() and created_at < now() - interval '1 day';
  insert into kestrel_private.backup_stage (restore_id, user_id, table_name, rows)
  values (p_restore, auth.uid(), p_table, p_rows);
end
$$;

-- The caller's staged parts of one restore as backup members (rows in the order staged), removed
-- from the stage.
create function kestrel_private.take_staged_backup(p_restore uuid) returns jsonb
language plpgsql
security definer
set search_path = ''
as $$
declare
  v_members jsonb;
begin
  select coalesce(jsonb_object_agg(table_name, rows), '{}'::jsonb) into v_members
    from (select s.table_name, jsonb_agg(r order by s.id, o) as rows
            from kestrel_private.backup_stage s, jsonb_array_elements(s.rows) with ordinality x(r, o)
           where s.user_id = auth.uid() and s.restore_id = p_restore
           group by s.table_name) g;
  delete from kestrel_private.backup_stage where user_id = auth.uid() and restore_id = p_restore;
  return v_members;
end
$$;

-- Restores a whole backup into the caller's company (made when there is none), parents before
-- children. Rows upsert on their id; nothing is deleted. Returns what was written, which members were
-- dropped and which document paths were emptied.
create function public.restore_company_backup(p_backup jsonb, p_restore uuid default null) returns jsonb
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_company uuid;
  v_profile jsonb;
  v_settings jsonb;
  v_columns text[];
  v_key text;
  v_dropped text[];
  v_report jsonb := jsonb_build_object('rows', '[]'::jsonb, 'dropped_columns', '{}'::jsonb,
                                       'emptied_paths', '[]'::jsonb);
  v_table text;
  v_parent text;
  v_child text;
begin
  if auth.uid() is null then
    raise exception 'Not signed in' using errcode = '42501';
  end if;
  if p_backup is null or jsonb_typeof(p_backup) <> 'object' then
    raise exception 'This file is not a Kestrel SA backup' using errcode = '22023';
  end if;
  if p_restore is not null then
    p_backup := p_backup || kestrel_private.take_staged_backup(p_restore);
  end if;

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
    v_report := kestrel_private.restore_rows('app_settings', jsonb_build_array(v_settings), v_company, v_report);
  end if;

  foreach v_table in array array['clients', 'products', 'team_members', 'shareholders', 'tickets', 'deals',
                                 'projects', 'tasks', 'quotes', 'quote_items', 'invoices', 'invoice_items',
                                 'expenses', 'documents', 'client_interactions', 'vehicles', 'fleet_trips',
                                 'fleet_fuel_logs', 'fleet_maintenance', 'fleet_inspections', 'fleet_incidents',
                                 'job_cards', 'companion_time_entries', 'companion_presence',
                                 'companion_notifications'] loop
    v_parent := case v_table when 'tasks' then 'projects' when 'quote_items' then 'quotes'
                             when 'invoice_items' then 'invoices' end;
    if v_parent is null then
      v_report := kestrel_private.restore_rows(v_table, p_backup -> v_table, v_company, v_report);
    else
      v_child := v_table;
      v_report := kestrel_private.restore_rows(
        v_table,
        (select coalesce(jsonb_agg(c), '[]'::jsonb)
           from jsonb_array_elements(case jsonb_typeof(p_backup -> v_parent) when 'array' then p_backup -> v_parent
                                     else '[]'::jsonb end) p,
                jsonb_array_elements(case jsonb_typeof(p -> v_child) when 'array' then p -> v_child
                                     else '[]'::jsonb end) c),
        v_company, v_report);
    end if;
  end loop;
  return v_report;
end
$$;

revoke all on function public.reset_current_company_data() from public, anon;
revoke all on function public.restore_company_backup(jsonb, uuid) from public, anon;
revoke all on function kestrel_private.path_in_company(text, uuid) from public;
grant execute on function kestrel_private.path_in_company(text, uuid) to authenticated, service_role;
revoke all on function kestrel_private.restore_rows(text, jsonb, uuid, jsonb) from public;
revoke all on function kestrel_private.ids_of_another_company(text, uuid[], uuid) from public;
grant execute on function public.reset_current_company_data() to authenticated, service_role;
grant execute on function public.restore_company_backup(jsonb, uuid) to authenticated, service_role;
grant execute on function kestrel_private.restore_rows(text, jsonb, uuid, jsonb) to authenticated, service_role;
grant execute on function kestrel_private.ids_of_another_company(text, uuid[], uuid) to authenticated, service_role;
revoke all on function public.stage_backup_rows(uuid, text, jsonb) from public, anon;
revoke all on function kestrel_private.take_staged_backup(uuid) from public;
grant execute on function public.stage_backup_rows(uuid, text, jsonb) to authenticated, service_role;
grant execute on function kestrel_private.take_staged_backup(uuid) to authenticated, service_role;
