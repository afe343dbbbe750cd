-- Realtime: the publication a hosted project has, and the stand-in's change capture.
--
-- Migrations publish a table exactly as on a hosted project:
--   alter publication supabase_realtime add table public.some_table;
-- An event trigger then keeps an AFTER INSERT/UPDATE/DELETE row trigger, realtime_capture, on every
-- table of the publication (also after CREATE/DROP PUBLICATION, FOR ALL TABLES, TABLES IN SCHEMA), and
-- removes it from tables that leave. realtime.sync_capture_triggers() does the same on demand.
--
-- Each changed row sends, at commit, pg_notify('kestrel_realtime', <json>) with the keys
--   id                a number that grows with every change (never forward it to clients)
--   schema, table, type ('INSERT' | 'UPDATE' | 'DELETE')
--   commit_timestamp  'YYYY-MM-DDTHH:MM:SS.mmmZ', UTC; the writing transaction's start time
--   columns           [{"name", "type" (pg_type.typname, arrays with a leading "_")}] in column order
--   record            the new row (null for DELETE)
--   old_record        for UPDATE and DELETE the replica identity of the old row: its primary key, or
--                     the whole row under REPLICA IDENTITY FULL (but only the key for a DELETE on a
--                     table with row-level security); null for INSERT
--   check_record      DELETE only: the whole old row, for the visibility check below; never forward it
--   errors            null
-- A notification must stay under 8000 bytes. A bigger change is stored in realtime.pending_changes
-- (kept for an hour) and only {"id", "pending": true, "schema", "table", "type"} is notified.
--
-- What the realtime server must do:
--   1. LISTEN kestrel_realtime on a connection of its own (as authenticator). Notifications arrive in
--      commit order, after commit; a rolled-back change sends nothing. Nothing is queued while nobody
--      listens, as on a hosted project.
--   2. For {"pending": true}: begin; set local role supabase_realtime_admin;
--      select payload from realtime.pending_changes where id = $1; commit.
--   3. Match the change against each subscriber's postgres_changes bindings (schema, table, event, and
--      filter: evaluated on record, or on old_record for DELETE).
--   4. Before sending it to a subscriber, ask PostgreSQL whether that subscriber may read the row, as the
--      subscriber, in a transaction of its own:
--        begin;
--        select set_config('request.jwt.claims', <the subscriber's current JWT claims>, true);
--        select set_config('request.jwt.claim.sub', <sub>, true);  -- and .role, .email: legacy forms
--        set local role <the JWT's role claim: anon | authenticated | service_role>;
--        select realtime.row_visible($schema, $table, $row::jsonb);   -- $row = record, or check_record
--        rollback;
--      Send only on true. row_visible applies the table's SELECT privilege and its SELECT policies to
--      that row version, as PostgreSQL would, so a DELETE is checked against the row as it was. Re-check
--      with the new claims after an access_token message.
--   5. Send schema, table, commit_timestamp, type, columns, record, old_record and errors; drop id,
--      pending and check_record.

create schema if not exists realtime;

do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'supabase_realtime_admin') then
    create role supabase_realtime_admin nologin noinherit;
  end if;
  if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    -- Nothing decodes the WAL here, so the warning about wal_level says nothing useful.
    perform set_config('client_min_messages', 'error', true);
    create publication supabase_realtime;
    perform set_config('client_min_messages', 'notice', true);
  end if;
end
$$;
do $$
begin
  if not pg_has_role('authenticator', 'supabase_realtime_admin', 'MEMBER') then
    grant supabase_realtime_admin to authenticator;
  end if;
end
$$;

create sequence realtime.change_seq;

create table realtime.pending_changes (
  id bigint primary key,
  payload json not null,
  created_at timestamptz not null default now()
);
create index pending_changes_created_at_idx on realtime.pending_changes (created_at);

revoke all on schema realtime from public;
grant usage on schema realtime to anon, authenticated, service_role, supabase_realtime_admin;
revoke all on realtime.pending_changes, realtime.change_seq from public, anon, authenticated, service_role;
grant select on realtime.pending_changes to supabase_realtime_admin;

-- Runs as its owner: the writer (often authenticated) may not read the realtime schema.
create function realtime.capture_change() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  v_id bigint := nextval('realtime.change_seq');
  v_identity "char";
  v_rls boolean;
  v_columns json;
  v_old jsonb;
  v_old_record json;
  v_payload text;
begin
  select c.relreplident, c.relrowsecurity into v_identity, v_rls
    from pg_catalog.pg_class c where c.oid = tg_relid;

  select json_agg(json_build_object('name', a.attname, 'type', t.typname) order by a.attnum) into v_columns
    from pg_catalog.pg_attribute a
    join pg_catalog.pg_type t on t.oid = a.atttypid
   where a.attrelid = tg_relid and a.attnum > 0 and not a.attisdropped;

  if tg_op <> 'INSERT' then
    if v_identity = 'f' and not (tg_op = 'DELETE' and v_rls) then
      v_old_record := row_to_json(old);
    else
      v_old := to_jsonb(old);
      select coalesce(json_object_agg(a.attname, v_old -> a.attname::text order by k.n), '{}'::json)
        into v_old_record
        from pg_catalog.pg_index i
        cross join lateral unnest(i.indkey::int2[]) with ordinality as k(attnum, n)
        join pg_catalog.pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum
       where i.indrelid = tg_relid
         and case v_identity when 'i' then i.indisreplident
                             when 'n' then false
                             else i.indisprimary end;
    end if;
  end if;

  v_payload := json_build_object(
    'id', v_id,
    'schema', tg_table_schema,
    'table', tg_table_name,
    'commit_timestamp', to_char(now() at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
    'type', tg_op,
    'columns', v_columns,
    'record', case when tg_op <> 'DELETE' then row_to_json(new) end,
    'old_record', v_old_record,
    'check_record', case when tg_op = 'DELETE' then row_to_json(old) end,
    'errors', null)::text;

  if octet_length(v_payload) < 8000 then
    perform pg_notify('kestrel_realtime', v_payload);
  else
    insert into realtime.pending_changes (id, payload) values (v_id, v_payload::json);
    perform pg_notify('kestrel_realtime',
      json_build_object('id', v_id, 'pending', true, 'schema', tg_table_schema, 'table', tg_table_name,
                        'type', tg_op)::text);
    delete from realtime.pending_changes where created_at < now() - interval '1 hour';
  end if;
  return null;
end
$$;

create function realtime.sync_capture_triggers() returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_rel regclass;
begin
  for v_rel in
    select distinct format('%I.%I', pt.schemaname, pt.tablename)::regclass
      from pg_catalog.pg_publication_tables pt
     where pt.pubname = 'supabase_realtime'
       -- Never capture the capture's own tables (FOR ALL TABLES would otherwise loop).
       and pt.schemaname <> 'realtime'
  loop
    if not exists (select 1 from pg_catalog.pg_trigger t
                    where t.tgrelid = v_rel and t.tgname = 'realtime_capture' and t.tgparentid = 0) then
      execute format('create trigger realtime_capture after insert or update or delete on %s '
                     'for each row execute function realtime.capture_change()', v_rel);
    end if;
  end loop;

  for v_rel in
    select t.tgrelid::regclass
      from pg_catalog.pg_trigger t
     where t.tgname = 'realtime_capture'
       and t.tgfoid = 'realtime.capture_change()'::regprocedure
       and t.tgparentid = 0
       and not exists (select 1 from pg_catalog.pg_publication_tables pt
                        where pt.pubname = 'supabase_realtime'
                          and pt.schemaname <> 'realtime'
                          and format('%I.%I', pt.schemaname, pt.tablename)::regclass = t.tgrelid)
  loop
    execute format('drop trigger realtime_capture on %s', v_rel);
  end loop;
end
$$;

create function realtime.sync_capture_triggers_on_ddl() returns event_trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  perform realtime.sync_capture_triggers();
end
$$;

create event trigger realtime_capture_sync on ddl_command_end
  when tag in ('CREATE PUBLICATION', 'ALTER PUBLICATION', 'DROP PUBLICATION',
               'CREATE TABLE', 'CREATE TABLE AS', 'SELECT INTO', 'ALTER TABLE')
  execute function realtime.sync_capture_triggers_on_ddl();

-- Would the current role, with the current claims, see this version of a row of schema.table?
-- Applies the table's SELECT privilege and, where row-level security is active for the role, its
-- SELECT policies (permissive ones OR-ed, restrictive ones AND-ed) to the row given as JSON.
create function realtime.row_visible(p_schema text, p_table text, p_record jsonb) returns boolean
language plpgsql stable security invoker
set search_path = ''
as $$
declare
  v_rel oid;
  v_permissive text;
  v_restrictive text;
  v_visible boolean;
begin
  select c.oid into v_rel
    from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace
   where n.nspname = p_schema and c.relname = p_table and c.relkind in ('r', 'p');
  if v_rel is null or p_record is null or not has_table_privilege(v_rel, 'SELECT') then
    return false;
  end if;
  if not row_security_active(v_rel) then
    return true;
  end if;

  -- With an empty search_path every name in the deparsed policies comes out schema-qualified.
  select string_agg('(' || pg_get_expr(p.polqual, p.polrelid) || ')', ' or ') filter (where p.polpermissive),
         string_agg('(' || pg_get_expr(p.polqual, p.polrelid) || ')', ' and ') filter (where not p.polpermissive)
    into v_permissive, v_restrictive
    from pg_catalog.pg_policy p
   where p.polrelid = v_rel
     and p.polcmd in ('r', '*')
     and p.polqual is not null
     and (0::oid = any (p.polroles)
          or exists (select 1 from unnest(p.polroles) r(oid) where pg_has_role(current_user, r.oid, 'USAGE')));
  if v_permissive is null then
    return false;
  end if;

  -- The row is named like the table, so the policies' references to it resolve to the row.
  execute format('select exists (select 1 from pg_catalog.jsonb_populate_record(null::%I.%I, $1) as %I where (%s) and (%s))',
                 p_schema, p_table, p_table, v_permissive, coalesce(v_restrictive, 'true'))
     into v_visible
    using p_record;
  return v_visible;
end
$$;

revoke all on function realtime.capture_change(), realtime.sync_capture_triggers(),
  realtime.sync_capture_triggers_on_ddl(), realtime.row_visible(text, text, jsonb) from public;
grant execute on function realtime.row_visible(text, text, jsonb) to anon, authenticated, service_role;

-- Tables published before this file ran (none on a fresh database) get their triggers too.
do $$
begin
  perform realtime.sync_capture_triggers();
end
$$;
