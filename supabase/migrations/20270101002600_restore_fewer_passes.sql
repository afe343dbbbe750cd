-- A restore reads each table's rows fewer times.
--
-- The count, the doubles, the columns named and the members a table lacks come from one pass over
-- the table's rows instead of three. Rows naming another company's row are found by the write
-- itself: such a row is never the caller's to update, so the write stops on its row-level security
-- check, and only then is the work table searched for the cause. The work table is analysed once
-- filled, so each write is planned for the rows it really holds.

-- A staged part lives for one restore; after a crash the restore is sent again, so the parts need
-- no journal.
alter table kestrel_private.backup_stage set unlogged;

drop function kestrel_private.restore_table(text, uuid, jsonb);

-- Writes one table's rows from the restore's work table into the company and adds what it did to
-- the report. p_fresh: the company was made by this restore, so it holds no row yet and every row is
-- a plain insert.
create function kestrel_private.restore_table(p_table text, p_company uuid, p_report jsonb, p_fresh boolean)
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
  v_named bigint[];
  v_strangers bigint;
  v_ids bigint;
  v_distinct_ids bigint;
  v_sets jsonb;
  v_set jsonb;
  v_dropped text[] := '{}';
  v_count int;
  v_doubles int;
  v_emptied jsonb := '[]'::jsonb;
  v_keys text[];
  v_list text;
  v_values text;
  v_updates text;
  v_same text;
begin
  select array_agg(a.attname::text order by a.attnum) into v_columns
    from pg_attribute a where a.attrelid = v_regclass and a.attnum > 0 and not a.attisdropped;

  -- One pass: the rows, their ids (all and distinct), which columns the rows name and whether any
  -- names a member the table lacks.
  execute format('select count(*), count(*) filter (where i.r ? ''id''), count(distinct i.r ->> ''id''), '
                 'array[%s], count(*) filter (where i.r - $2 <> ''{}''::jsonb) '
                 'from pg_temp.restore_input i where i.tbl = $1',
                 (select string_agg(format('count(*) filter (where i.r ? %L)', c), ', ') from unnest(v_columns) c))
    into v_count, v_ids, v_distinct_ids, v_named, v_strangers using p_table, v_columns || v_file_only;

  if v_count > 0 then
    -- A row named twice is written once, as last given.
    if v_distinct_ids < v_ids then
      delete from pg_temp.restore_input a
       using pg_temp.restore_input b
       where a.tbl = p_table and b.tbl = p_table and a.r ? 'id' and b.r ? 'id'
         and a.r ->> 'id' = b.r ->> 'id' and a.o < b.o;
      get diagnostics v_doubles = row_count;
      v_count := v_count - v_doubles;
    end if;

    if v_strangers > 0 then
      select coalesce(array_agg(distinct k order by k), '{}') into v_dropped
        from pg_temp.restore_input i, jsonb_object_keys(i.r - (v_columns || v_file_only)) k
       where i.tbl = p_table;
    end if;
    -- The sets of columns the rows name: one when every column is named by all rows or by none, else
    -- each row's own (jsonb keeps an object's keys in one order, so equal sets are equal arrays).
    -- The counts above still hold the doubles, so after removing them the test is by each row's own.
    if v_doubles is null and v_count = all (array(select n from unnest(v_named) n where n > 0)) then
      v_sets := jsonb_build_array(to_jsonb(array(select c from unnest(v_columns, v_named) u(c, n) where n > 0)));
    else
      select jsonb_agg(g.keys) into v_sets
        from (select distinct to_jsonb(array(select k from jsonb_object_keys(i.r) k where k = any (v_columns))) as keys
                from pg_temp.restore_input i where i.tbl = p_table) g;
    end if;

    -- A stored file outside the company's own folder is not the company's: the row keeps no path.
    if p_table = 'documents' then
      select coalesce(jsonb_agg(i.r -> 'storage_path' order by i.o), '[]'::jsonb) into v_emptied
        from pg_temp.restore_input i
       where i.tbl = p_table and i.r ? 'storage_path'
         and not kestrel_private.path_in_company(i.r ->> 'storage_path', p_company);
    end if;

    -- One statement per set of columns: a column a row leaves out keeps its default on insert and
    -- its stored value on update. A stored row the same to the byte as its restored one (but for the
    -- stamp of its last change) is left alone, so restoring a company over itself writes little. A
    -- new company has no row to update or compare, and a plain insert costs about half of one that
    -- must be ready for a conflict.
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
        execute format('insert into %s as t (%s) select %s from pg_temp.restore_input i, '
                       'jsonb_populate_record(null::%s, i.r) x where i.tbl = $1 %s %s %s',
                       v_regclass, v_list, v_values, v_regclass,
                       case when jsonb_array_length(v_sets) > 1
                            then 'and to_jsonb(array(select k from jsonb_object_keys(i.r) k where k = any ($4))) = $3' end,
                       case when 'id' = any (v_keys) and not p_fresh
                            then format('and not exists (select 1 from %s s where s.id = x.id and %s)', v_regclass, v_same) end,
                       case when not p_fresh
                            then format('on conflict (id) do update set %s', coalesce(v_updates, 'id = excluded.id')) end)
          using p_table, p_company, v_set, v_columns;
      end loop;
    exception when insufficient_privilege or unique_violation then
      -- A stored row the caller may not update (or, into a new company, may not see): the file names
      -- a row of another company, or a row breaks a rule of its own.
      if kestrel_private.restore_input_of_another_company(p_table, p_company) then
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

revoke all on function kestrel_private.restore_table(text, uuid, jsonb, boolean) from public, anon;
grant execute on function kestrel_private.restore_table(text, uuid, jsonb, boolean) to authenticated, service_role;

-- The work table's split by table is analysed once it is filled: each later statement is planned for
-- the rows it holds, not for the guess about a table never analysed (which made one write loop over a
-- whole table per row). A company the restore makes itself takes plain inserts.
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
  analyze pg_temp.restore_input (tbl);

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
    insert into pg_temp.restore_input (tbl, r) values ('app_settings', v_settings);
    v_report := kestrel_private.restore_table('app_settings', v_company, v_report, false);
  end if;

  foreach v_table in array v_tables loop
    v_report := kestrel_private.restore_table(v_table, v_company, v_report, v_fresh);
  end loop;
  drop table pg_temp.restore_input;
  return v_report;
end
$$;
