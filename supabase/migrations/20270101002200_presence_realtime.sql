-- The live map follows clock-ins through realtime: companion_presence is in the publication (added
-- here when an earlier migration has not), and only owners read it. Changes reach a subscriber only
-- when that subscriber's row-level security lets them select the row, so anon and other owners get
-- nothing.
do $$
begin
  if not exists (select 1 from pg_catalog.pg_publication_tables
                  where pubname = 'supabase_realtime' and schemaname = 'public'
                    and tablename = 'companion_presence') then
    alter publication supabase_realtime add table public.companion_presence;
  end if;
end
$$;

revoke all on table public.companion_presence from anon;
