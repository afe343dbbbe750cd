-- A restore works on the file's rows where they already are, and reads each table's rows fewer times.
--
-- The rows used to be copied one by one into a work table (sorted, indexed) before anything was
-- written; now each table's parts (the file's own array, then the staged parts in the order staged)
-- are read where they lie, and written with one statement per set of columns straight from the
-- parts. The count, the doubles, the columns named and the members a table lacks come from one pass
-- instead of three. Rows naming another company's row are found by the write itself: such a row is
-- never the caller's to update (nor to see), so the write stops on its row-level security check or
-- its key, and only then are the rows searched for the cause. A company the restore makes itself
-- holds no row yet, so its rows take plain inserts, about half the work of ones ready for a conflict.

-- A staged part lives for one restore; after a crash the restore is sent again, so the parts need
-- no journal.
alter table kestrel_private.backup_stage set unlogged;

-- The caller's staged parts of one restore, in the order staged, removed from the stage.
create function kestrel_private.take_staged_parts(p_restore uuid)
returns table (table_name text, rows jsonb)
language plpgsql
security definer
set search_path = ''
as $$
begin
  return query
    select s.table_name, s.rows
      from kestrel_private.backup_stage s
     where s.user_id = auth.uid() and s.restore_id = p_restore
     order by s.id;
  delete from kestrel_private.backup_stage where user_id = auth.uid() and restore_id = p_restore;
end
$$;

revoke all on function kestrel_private.take_staged_parts(uuid) from public, anon;
grant execute on function kestrel_private.take_staged_parts(uuid) to authenticated, service_role;

-- True when one of these rows (parts of one table) names the id of a row of another company. The
-- caller cannot see such rows, so this looks past row-level security; it answers nothing but yes or no.
create function kestrel_private.restore_rows_of_another_company(p_table text, p_parts jsonb[], p_company uuid)
returns boolean
language plpgsql
security definer
set search_path = ''
as $$
declare
  v_parent text;
  v_link text;
  v_found boolean;
begin
  case p_table
    when 'quote_items' then v_parent := 'quotes'; v_link := 'quote_id';
    when 'invoice_items' then v_parent := 'invoices'; v_link := 'invoice_id';
    when 'tasks' then v_parent := 'projects'; v_link := 'project_id';
    when 'client_interactions' then v_parent := 'clients'; v_link := 'client_id';
    else
      if p_table not in ('app_settings', 'clients', 'products', 'team_members', 'shareholders', 'tickets',
                         'deals', 'projects', 'quotes', 'invoices', 'expenses', 'documents', 'vehicles',
                         'fleet_trips', 'fleet_fuel_logs', 'fleet_maintenance', 'fleet_inspections',
                         'fleet_incidents', 'job_cards', 'companion_time_entries', 'companion_presence',
                         'companion_notifications') then
        raise exception 'Unknown table %', p_table using errcode = '22023';
      end if;
  end case;
  if v_parent is null then
    execute format('select exists (select 1 from unnest($1) p(part), jsonb_array_elements(p.part) e(r) '
                   'join public.%I t on t.id = (e.r ->> ''id'')::uuid where t.company_id <> $2)', p_table)
      into v_found using p_parts, p_company;
  else
    execute format('select exists (select 1 from unnest($1) p(part), jsonb_array_elements(p.part) e(r) '
                   'join public.%I t on t.id = (e.r ->> ''id'')::uuid join public.%I c on c.id = t.%I '
                   'where c.company_id <> $2)',
                   p_table, v_parent, v_link)
      into v_found using p_parts, p_company;
  end if;
  return v_found;
end
$$;

revoke all on function kestrel_private.restore_rows_of_another_company(text, jsonb[], uuid) from public, anon;
grant execute on function kestrel_private.restore_rows_of_another_company(text, jsonb[], uuid) to authenticated, service_role;

drop function kestrel_private.restore_table(text, uuid, jsonb);

-- Writes one table's rows (its parts: arrays of row objects, in the order given) into the company
-- and adds what it did to the report. p_fresh: the company was made by this restore.
create function kestrel_private.restore_table(p_table text, p_parts jsonb[], p_company uuid, p_report jsonb,
                                              p_fresh boolean)
returns jsonb
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_regclass regclass := format('public.%I', p_table)::regclass;
  -- Embedded children and derived marks belong to the file, not to the table.
  v_file_only constant text[] := array['quote_items', 'invoice_items', 'tasks', 'is_converted'];
  -- Every row of the parts with its place in the order given.
  v_rows constant text := 'unnest($1::jsonb[]) with ordinality p(part, n), '
                          'jsonb_array_elements(p.part) with ordinality e(r, o)';
  v_columns text[];
  v_named bigint[];
  v_strangers bigint;
  v_ids bigint;
  v_distinct_ids bigint;
  v_doubles boolean := false;
  v_sets jsonb;
  v_set jsonb;
  v_dropped text[] := '{}';
  v_count bigint := 0;
  v_emptied jsonb := '[]'::jsonb;
  v_keys text[];
  v_list text;
  v_values text;
  v_updates text;
  v_same text;
begin
  if cardinality(p_parts) > 0 then
    select array_agg(a.attname::text order by a.attnum) into v_columns
      from pg_attribute a where a.attrelid = v_regclass and a.attnum > 0 and not a.attisdropped;

    -- One pass: the rows, their ids (all and distinct), which columns the rows name and whether any
    -- names a member the table lacks.
    execute format('select count(*), count(*) filter (where e.r ? ''id''), count(distinct e.r ->> ''id''), '
                   'array[%s], count(*) filter (where e.r - $2 <> ''{}''::jsonb) from %s',
                   (select string_agg(format('count(*) filter (where e.r ? %L)', c), ', ') from unnest(v_columns) c),
                   v_rows)
      into v_count, v_ids, v_distinct_ids, v_named, v_strangers using p_parts, v_columns || v_file_only;

    -- A row named twice is written once, as last given: the rows kept become the table's one part.
    if v_distinct_ids < v_ids then
      v_doubles := true;
      execute format('select array[coalesce(jsonb_agg(r order by n, o), ''[]''::jsonb)], count(*) '
                     'from (select e.r, p.n, e.o, row_number() over (partition by e.r ->> ''id'' '
                     'order by p.n desc, e.o desc) as newest from %s) x '
                     'where r ->> ''id'' is null or newest = 1', v_rows)
        into p_parts, v_count using p_parts;
    end if;

    if v_strangers > 0 then
      execute format('select coalesce(array_agg(distinct k order by k), ''{}'') from %s, '
                     'jsonb_object_keys(e.r - $2) k', v_rows)
        into v_dropped using p_parts, v_columns || v_file_only;
    end if;
    -- The sets of columns the rows name: one when every column is named by all rows or by none, else
    -- each row's own (jsonb keeps an object's keys in one order, so equal sets are equal arrays). The
    -- counts above still hold the doubles, so after removing them the sets are taken row by row.
    if not v_doubles and v_count = all (array(select n from unnest(v_named) n where n > 0)) then
      v_sets := jsonb_build_array(to_jsonb(array(select c from unnest(v_columns, v_named) u(c, n) where n > 0)));
    else
      execute format('select jsonb_agg(g.keys) from (select distinct to_jsonb(array(select k from '
                     'jsonb_object_keys(e.r) k where k = any ($2))) as keys from %s) g', v_rows)
        into v_sets using p_parts, v_columns;
    end if;

    -- A stored file outside the company's own folder is not the company's: the row keeps no path.
    if p_table = 'documents' then
      execute format('select coalesce(jsonb_agg(e.r -> ''storage_path'' order by p.n, e.o), ''[]''::jsonb) from %s '
                     'where e.r ? ''storage_path'' '
                     'and not kestrel_private.path_in_company(e.r ->> ''storage_path'', $2)', v_rows)
        into v_emptied using p_parts, p_company;
    end if;

    -- One statement per set of columns: a column a row leaves out keeps its default on insert and
    -- its stored value on update. A stored row the same to the byte as its restored one (but for the
    -- stamp of its last change) is left alone, so restoring a company over itself writes little. With
    -- one set, each part is read as a whole set of records.
    begin
      for v_set in select value from jsonb_array_elements(v_sets) loop
        select coalesce(array_agg(c order by n), '{}') into v_keys
          from unnest(v_columns) with ordinality u(c, n)
         where v_set ? c or c = 'company_id';
        if cardinality(v_keys) = 0 then
          raise exception 'A restored row needs at least one column' using errcode = '22023';
        end if;
        select string_agg(format('%I', k), ', '),
               string_agg(v, ', '),
               string_agg(format('%1$I = excluded.%1$I', k), ', ') filter (where k <> 'id'),
               format('row(%s)::record *= row(%s)::record',
                      string_agg(format('s.%I', k), ', ') filter (where k <> 'updated_at'),
                      string_agg(v, ', ') filter (where k <> 'updated_at'))
          into v_list, v_values, v_updates, v_same
          from (select k, case when k = 'company_id' then '$2'
                               when p_table = 'documents' and k = 'storage_path'
                                 then 'case when kestrel_private.path_in_company(x.storage_path, $2) '
                                      'then x.storage_path else '''' end'
                               else format('x.%I', k) end as v
                  from unnest(v_keys) k) c;
        execute format('insert into %s as t (%s) select %s from %s where true %s %s',
                       v_regclass, v_list, v_values,
                       case when jsonb_array_length(v_sets) > 1
                            then format('%s, jsonb_populate_record(null::%s, e.r) x', v_rows, v_regclass)
                            else format('unnest($1::jsonb[]) p(part), jsonb_populate_recordset(null::%s, p.part) x',
                                        v_regclass) end,
                       case when jsonb_array_length(v_sets) > 1
                            then 'and to_jsonb(array(select k from jsonb_object_keys(e.r) k where k = any ($4))) = $3' end,
                       case when 'id' = any (v_keys) and not p_fresh
                            then format('and not exists (select 1 from %s s where s.id = x.id and %s)', v_regclass, v_same) end)
                || case when not p_fresh
                        then format(' on conflict (id) do update set %s', coalesce(v_updates, 'id = excluded.id')) else '' end
          using p_parts, p_company, v_set, v_columns;
      end loop;
    exception when insufficient_privilege or unique_violation then
      -- A stored row the caller may not update (or, into a new company, may not see): the file names
      -- a row of another company, or a row breaks a rule of its own.
      if kestrel_private.restore_rows_of_another_company(p_table, p_parts, p_company) then
        raise exception 'This backup holds records of another company' using errcode = '42501';
      end if;
      raise;
    end;
  end if;

  p_report := jsonb_set(p_report, '{rows}', (p_report -> 'rows')
                        || jsonb_build_array(jsonb_build_object('table', p_table, 'rows', v_count)));
  if cardinality(v_dropped) > 0 then
    p_report := jsonb_set(p_report, array['dropped_columns', p_table], to_jsonb(v_dropped));
  end if;
  p_report := jsonb_set(p_report, '{emptied_paths}', (p_report -> 'emptied_paths') || v_emptied);
  return p_report;
end
$$;

revoke all on function kestrel_private.restore_table(text, jsonb[], uuid, jsonb, boolean) from public, anon;
grant execute on function kestrel_private.restore_table(text, jsonb[], uuid, jsonb, boolean) to authenticated, service_role;

-- Restores a whole backup into the caller's company (made when there is none), parents before
-- children. The rows are those of the call and those staged under p_restore; a child's rows may
-- come embedded in their parent or as their own member. Rows upsert on their id; nothing is
-- deleted. Returns what was written, which members were dropped and which document paths were
-- emptied.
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
  -- Every part (an array of row objects) with the table it belongs to, in the order given.
  v_parts jsonb[] := '{}';
  v_part_tables text[] := '{}';
  v_kids jsonb;
  v_embedded record;
  v_company uuid;
  v_fresh boolean := false;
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

  -- The file's own arrays first, then the staged parts in the order staged.
  select coalesce(array_agg(p_backup -> t order by n), '{}'), coalesce(array_agg(t order by n), '{}')
    into v_parts, v_part_tables
    from unnest(v_tables) with ordinality m(t, n)
   where jsonb_typeof(p_backup -> t) = 'array';
  if p_restore is not null then
    select v_parts || coalesce(array_agg(s.rows order by s.n), '{}'),
           v_part_tables || coalesce(array_agg(s.table_name order by s.n), '{}')
      into v_parts, v_part_tables
      from kestrel_private.take_staged_parts(p_restore) with ordinality s(table_name, rows, n)
     where s.table_name = any (v_tables);
  end if;
  if exists (select 1 from unnest(v_parts) p(part), jsonb_array_elements(p.part) e(r)
              where jsonb_typeof(e.r) <> 'object') then
    raise exception 'This file is not a Kestrel SA backup' using errcode = '22023';
  end if;
  -- Children embedded in their parents become one more part of the child's, after its own rows; the
  -- parents keep them as members of the file only, which the writes pass over.
  for v_embedded in select * from (values ('projects', 'tasks'), ('quotes', 'quote_items'),
                                          ('invoices', 'invoice_items')) c(parent, child) loop
    select jsonb_agg(k.r order by p.n, e.o, k.o) into v_kids
      from unnest(v_parts, v_part_tables) with ordinality p(part, tbl, n),
           jsonb_array_elements(p.part) with ordinality e(r, o),
           jsonb_array_elements(case when jsonb_typeof(e.r -> v_embedded.child) = 'array'
                                     then e.r -> v_embedded.child end) with ordinality k(r, o)
     where p.tbl = v_embedded.parent;
    if v_kids is not null then
      if exists (select 1 from jsonb_array_elements(v_kids) k(r) where jsonb_typeof(k.r) <> 'object') then
        raise exception 'This file is not a Kestrel SA backup' using errcode = '22023';
      end if;
      v_parts := v_parts || v_kids;
      v_part_tables := v_part_tables || v_embedded.child::text;
    end if;
  end loop;

  select c.id into v_company from public.companies c where c.user_id = auth.uid();
  if v_company is null then
    insert into public.companies (user_id) values (auth.uid()) returning id into v_company;
    v_fresh := true;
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
    v_report := kestrel_private.restore_table('app_settings', array[jsonb_build_array(v_settings)], v_company,
                                              v_report, false);
  end if;

  foreach v_table in array v_tables loop
    v_report := kestrel_private.restore_table(
      v_table, case when v_table = any (v_part_tables)
                    then array(select p.part from unnest(v_parts, v_part_tables) with ordinality p(part, tbl, n)
                                where p.tbl = v_table order by p.n)
                    else '{}' end,
      v_company, v_report, v_fresh);
  end loop;
  return v_report;
end
$$;

drop function kestrel_private.take_staged_rows(uuid);
drop function kestrel_private.restore_input_of_another_company(text, uuid);
