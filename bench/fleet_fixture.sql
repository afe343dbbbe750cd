-- A large fleet for the fleet benches, in the company of the owner :user_id (created here): 500
-- vehicles of which every third raises an alert (licence, insurance or service date within 30
-- days, or the odometer past 90 % of its service limit), 40 drivers, 2,000 maintenance rows (a few
-- near bookings), 20,000 fuel fills over two years and 3,000 trips (a few under way). Dates are
-- relative to today, so the alerts hold whenever it runs.
--
--   su_psql -v user_id="$user_id" -f bench/fleet_fixture.sql
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Fleet Load (Pty) Ltd');

create temporary table fleet_company as
  select id from public.companies where user_id = :'user_id'::uuid;

insert into public.team_members (company_id, full_name, email)
select c.id, 'Driver ' || lpad(g::text, 2, '0'), 'driver' || g || '@example.com'
  from fleet_company c cross join generate_series(1, 40) g;

create temporary table fleet_drivers as
  select id, row_number() over (order by full_name) as n
    from public.team_members where company_id = (select id from fleet_company);

insert into public.vehicles (company_id, registration, make, model, vehicle_type, odometer, last_service_date,
                             assigned_driver_id, status, license_expiry, insurance_expiry, next_service_due,
                             fuel_type, tank_capacity_litres, service_odo_limit)
select c.id,
       'CA ' || lpad(g::text, 3, '0') || '-' || lpad((g * 7 % 1000)::text, 3, '0'),
       (array['Toyota', 'Nissan', 'Isuzu', 'Ford', 'Volkswagen'])[1 + g % 5],
       (array['Hilux', 'NP200', 'D-Max', 'Ranger', 'Polo'])[1 + g % 5],
       (array['bakkie', 'sedan', 'truck', 'van'])[1 + g % 4],
       case when g % 12 = 0 then 95000 else 20000 + g * 37 end,
       case when g % 4 <> 0 then current_date - (g % 300) end,
       case when g % 10 <> 0 then (select id from fleet_drivers d where d.n = 1 + g % 40) end,
       case when g % 9 = 0 then 'in_service' else 'active' end,
       -- Every third vehicle alerts, by one of four conditions in turn.
       case when g % 3 = 0 and g % 12 = 3 then current_date + (g % 40) - 10 else current_date + 200 + g end,
       case when g % 3 = 0 and g % 12 = 6 then current_date + (g % 25) else current_date + 300 + g end,
       case when g % 3 = 0 and g % 12 = 9 then current_date + (g % 20) - 5 else current_date + 120 + g end,
       'diesel', 80,
       100000
  from fleet_company c cross join generate_series(1, 500) g;

create temporary table fleet_vehicles as
  select id, row_number() over (order by registration) as n
    from public.vehicles where company_id = (select id from fleet_company);

-- Mostly finished work; one row in ten still open, and of those the bookings mostly near.
insert into public.fleet_maintenance (company_id, vehicle_id, maintenance_type, description, scheduled_date,
                                      completed_date, cost, vendor, status)
select c.id, v.id,
       (array['service', 'oil_change', 'tyre_change', 'brake_service', 'other'])[1 + g % 5],
       'Maintenance ' || g,
       case when g % 10 = 1 then current_date + (g % 60) - 10 else current_date - (g % 700) end,
       case when g % 10 > 2 then current_date - (g % 700) end,
       500 + g % 3000, 'Vendor ' || (g % 20),
       case when g % 10 = 1 then (array['booking', 'pending', 'in_service', 'scheduled'])[1 + g / 10 % 4]
            when g % 10 = 2 then 'cancelled'
            else 'completed' end
  from fleet_company c cross join generate_series(1, 2000) g
  join fleet_vehicles v on v.n = 1 + g % 500;

insert into public.fleet_fuel_logs (company_id, vehicle_id, driver_id, filled_at, litres, cost_per_litre,
                                    total_cost, odometer_at_fill, fuel_type, station_name)
select c.id, v.id, d.id, now() - make_interval(mins => g * 53), 40 + g % 30, 22.5,
       case when g % 50 = 0 then null else (40 + g % 30) * 22.5 end, 20000 + g, 'diesel', 'Station ' || (g % 30)
  from fleet_company c cross join generate_series(1, 20000) g
  join fleet_vehicles v on v.n = 1 + g % 500
  join fleet_drivers d on d.n = 1 + g % 40;

insert into public.fleet_trips (company_id, vehicle_id, driver_id, driver_name, started_at, ended_at,
                                start_odometer, end_odometer, distance_km, start_location, end_location,
                                purpose, fuel_used_litres, status)
select c.id, v.id, d.id, 'Driver ' || lpad(d.n::text, 2, '0'), now() - make_interval(hours => g * 3),
       case when g % 300 <> 0 then now() - make_interval(hours => g * 3) + interval '2 hours' end,
       20000 + g, 20000 + g + 80, 80, 'Pretoria', 'Durban', 'Delivery', 9.5,
       case when g % 300 = 0 then 'in_progress' else 'completed' end
  from fleet_company c cross join generate_series(1, 3000) g
  join fleet_vehicles v on v.n = 1 + g % 500
  join fleet_drivers d on d.n = 1 + g % 40;

analyze public.vehicles, public.fleet_maintenance, public.fleet_fuel_logs, public.fleet_trips, public.team_members;
