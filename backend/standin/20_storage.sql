-- The storage schema of a hosted project: buckets and the metadata of stored objects.
--
-- File bodies live on disk under the server's storage folder; their rows live in storage.objects.
-- The server runs every object operation (insert, upsert, update, delete, select, list) in the caller's
-- transaction as the caller's role with the caller's claims set, so the policies that migrations create
-- on storage.objects decide, exactly as on a hosted project. Row-level security is on for both tables
-- and this file adds no policies: without one, anon and authenticated see no row.
-- Bucket rows (existence, public flag, size limit, MIME types) are read by the server as service_role,
-- which bypasses row-level security, as the hosted storage service reads them with its own role.
--
-- Helpers for policies, as on a hosted project:
--   storage.foldername('a/b/c.pdf') = '{a,b}'   storage.filename(...) = 'c.pdf'   storage.extension(...) = 'pdf'
-- And for the list endpoint, run as the caller so it lists only objects the caller may read:
--   storage.list_objects(p_bucket_id, p_prefix, p_limit, p_offset, p_search, p_sort_column, p_sort_order)
--     -> one row per direct child of the folder p_prefix ('' for the top; slashes at either end ignored):
--        files with their columns, sub-folders with only a name (id and the rest null).

create schema if not exists storage;

create table storage.buckets (
  id text primary key,
  name text not null,
  owner uuid,
  owner_id text,
  public boolean not null default false,
  avif_autodetection boolean default false,
  file_size_limit bigint,
  allowed_mime_types text[],
  created_at timestamptz default now(),
  updated_at timestamptz default now()
);
create unique index bname on storage.buckets (name);

create table storage.objects (
  id uuid primary key default gen_random_uuid(),
  bucket_id text not null references storage.buckets (id),
  name text not null,
  owner uuid,
  owner_id text,
  created_at timestamptz default now(),
  updated_at timestamptz default now(),
  last_accessed_at timestamptz default now(),
  metadata jsonb,
  user_metadata jsonb,
  version text,
  path_tokens text[] generated always as (string_to_array(name, '/')) stored,
  constraint bucketid_objname unique (bucket_id, name),
  -- Names become paths on the server's disk: no empty, "." or ".." segment, no leading slash.
  constraint objects_name_is_relative_path check (
    name <> '' and name !~ '^/' and name !~ '//' and name !~ '/$' and name !~ '(^|/)\.\.?(/|$)')
);
create index name_prefix_search on storage.objects (name text_pattern_ops);

create function storage.update_updated_at_column() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  new.updated_at := now();
  return new;
end
$$;

create trigger update_objects_updated_at
  before update on storage.objects
  for each row execute function storage.update_updated_at_column();

create function storage.foldername(name text) returns text[]
language sql immutable
set search_path = ''
as $$
  select (string_to_array(name, '/'))[1:array_length(string_to_array(name, '/'), 1) - 1]
$$;

create function storage.filename(name text) returns text
language sql immutable
set search_path = ''
as $$
  select (string_to_array(name, '/'))[array_length(string_to_array(name, '/'), 1)]
$$;

-- The text after the file name's last dot; empty when it has none.
create function storage.extension(name text) returns text
language sql immutable
set search_path = ''
as $$
  select case when storage.filename(name) like '%.%'
              then reverse(split_part(reverse(storage.filename(name)), '.', 1))
              else '' end
$$;

create function storage.list_objects(p_bucket_id text, p_prefix text default '', p_limit integer default 100,
                                     p_offset integer default 0, p_search text default '',
                                     p_sort_column text default 'name', p_sort_order text default 'asc')
returns table (name text, id uuid, updated_at timestamptz, created_at timestamptz,
               last_accessed_at timestamptz, metadata jsonb)
language plpgsql stable security invoker
set search_path = ''
as $$
declare
  v_base text := case when btrim(coalesce(p_prefix, ''), '/') = '' then '' else btrim(p_prefix, '/') || '/' end;
  v_search text := lower(coalesce(p_search, ''));
  v_desc boolean := lower(coalesce(p_sort_order, 'asc')) = 'desc';
begin
  if p_sort_column not in ('name', 'updated_at', 'created_at', 'last_accessed_at') then
    raise exception 'unknown sort column %', p_sort_column using errcode = '22023';
  end if;
  if lower(coalesce(p_sort_order, 'asc')) not in ('asc', 'desc') then
    raise exception 'unknown sort order %', p_sort_order using errcode = '22023';
  end if;

  return query
  with children as (
    select substr(o.name, length(v_base) + 1) as rest, o.id, o.updated_at, o.created_at, o.last_accessed_at,
           o.metadata
      from storage.objects o
     where o.bucket_id = p_bucket_id
       and left(o.name, length(v_base)) = v_base
  ), entries as (
    select c.rest as name, c.id, c.updated_at, c.created_at, c.last_accessed_at, c.metadata
      from children c
     where position('/' in c.rest) = 0
    union all
    select distinct split_part(c.rest, '/', 1), null::uuid, null::timestamptz, null::timestamptz,
           null::timestamptz, null::jsonb
      from children c
     where position('/' in c.rest) > 0
  )
  select e.name, e.id, e.updated_at, e.created_at, e.last_accessed_at, e.metadata
    from entries e
   where left(lower(e.name), length(v_search)) = v_search
   order by
     case when not v_desc and p_sort_column = 'name' then e.name end collate "C" asc,
     case when v_desc and p_sort_column = 'name' then e.name end collate "C" desc,
     case when not v_desc then
       case p_sort_column when 'updated_at' then e.updated_at when 'created_at' then e.created_at
                          when 'last_accessed_at' then e.last_accessed_at end end asc,
     case when v_desc then
       case p_sort_column when 'updated_at' then e.updated_at when 'created_at' then e.created_at
                          when 'last_accessed_at' then e.last_accessed_at end end desc,
     e.name collate "C"
   limit greatest(coalesce(p_limit, 100), 0) offset greatest(coalesce(p_offset, 0), 0);
end
$$;

alter table storage.buckets enable row level security;
alter table storage.objects enable row level security;

revoke all on schema storage from public;
grant usage on schema storage to anon, authenticated, service_role;
revoke all on storage.buckets, storage.objects from public, anon, authenticated;
grant select on storage.buckets to anon, authenticated;
grant select, insert, update, delete on storage.objects to anon, authenticated;
grant all on storage.buckets, storage.objects to service_role;
revoke all on function storage.list_objects(text, text, integer, integer, text, text, text) from public;
grant execute on function storage.list_objects(text, text, integer, integer, text, text, text)
  to anon, authenticated, service_role;
