-- 20,000 trips for the trips-by-companion bench, in the company of the owner :user_id (created
-- here): 60 drivers with access codes (57 of them with trips), 30 vehicles, one trip in twenty
-- without a driver and a few still under way.
--
--   su_psql -v user_id="$user_id" -f bench/companion_trips_fixture.sql
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Trips Load (Pty) Ltd');

create temporary table trips_company as
  select id from public.companies where user_id = :'user_id'::uuid;

insert into public.team_members (company_id, full_name, email, companion_ref)
select c.id, 'Driver ' || lpad(g::text, 2, '0'), 'trips-driver' || g || '@example.com',
       -- eight characters of the code alphabet, different per driver and per run
       translate(upper(substr(md5(c.id::text || g::text), 1, 8)), '01', 'AB')
  from trips_company c cross join generate_series(1, 60) g;

create temporary table trips_drivers as
  select id, row_number() over (order by full_name) as n
    from public.team_members where company_id = (select id from trips_company);

insert into public.vehicles (company_id, registration, make, model)
select c.id, 'GP ' || lpad(g::text, 3, '0') || '-TR', 'Toyota', 'Hilux'
  from trips_company c cross join generate_series(1, 30) g;

create temporary table trips_vehicles as
  select id, row_number() over (order by registration) as n
    from public.vehicles where company_id = (select id from trips_company);

insert into public.fleet_trips (company_id, vehicle_id, driver_id, started_at, ended_at, distance_km,
                                fuel_used_litres, start_location, end_location, status)
select c.id,
       (select id from trips_vehicles v where v.n = 1 + g % 30),
       case when g % 20 <> 0 then (select id from trips_drivers d where d.n = 1 + g % 60) end,
       now() - make_interval(hours => g),
       case when g % 250 <> 0 then now() - make_interval(hours => g) + interval '45 minutes' end,
       (g % 170) + 0.4,
       case when g % 3 = 0 then (g % 40) + 0.25 end,
       'Depot', 'Site ' || (g % 50),
       case when g % 250 = 0 then 'in_progress' else 'completed' end
  from trips_company c cross join generate_series(1, 20000) g;
