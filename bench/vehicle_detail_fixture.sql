-- One vehicle's page at its fullest, in the company of the owner :user_id (created here): 40
-- vehicles, and for the vehicle registered 'CA DETAIL' 60 trips, fuel fills, maintenance records,
-- inspections (with a signature) and incidents each, so that every list of the page holds its 50.
--
--   su_psql -v user_id="$user_id" -f bench/vehicle_detail_fixture.sql
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Vehicle Detail (Pty) Ltd');

create temporary table detail_company as
  select id from public.companies where user_id = :'user_id'::uuid;

insert into public.team_members (company_id, full_name) select id, 'Thabo Nkosi' from detail_company;

insert into public.vehicles (company_id, registration, make, model, odometer, status, license_expiry, insurance_expiry,
                             next_service_due, last_service_date, fuel_type, tank_capacity_litres, service_odo_limit,
                             assigned_driver_id)
select c.id, case when g = 1 then 'CA DETAIL' else 'CA ' || lpad(g::text, 3, '0') end, 'Toyota', 'Hilux',
       48250 + g, 'active', current_date + g, current_date + 20 + g, current_date + 90, current_date - 120, 'diesel', 80,
       50000, (select id from public.team_members where company_id = c.id limit 1)
  from detail_company c cross join generate_series(1, 40) g;

create temporary table detail_vehicle as
  select v.id, v.company_id from public.vehicles v where v.registration = 'CA DETAIL'
     and v.company_id = (select id from detail_company);

insert into public.fleet_trips (company_id, vehicle_id, started_at, ended_at, start_location, end_location, distance_km,
                                purpose, status)
select v.company_id, v.id, now() - make_interval(days => g), now() - make_interval(days => g) + interval '2 hours',
       'Depot', 'Client site ' || g, 10 + g * 1.5, 'Delivery', case when g = 1 then 'in_progress' else 'completed' end
  from detail_vehicle v cross join generate_series(1, 60) g;

insert into public.fleet_fuel_logs (company_id, vehicle_id, filled_at, litres, total_cost, station_name, odometer_at_fill)
select v.company_id, v.id, now() - make_interval(days => g), 40 + g % 20, 900 + g * 3.5, 'Engen Rivonia', 48000 - g * 200
  from detail_vehicle v cross join generate_series(1, 60) g;

insert into public.fleet_maintenance (company_id, vehicle_id, maintenance_type, description, scheduled_date, cost, status)
select v.company_id, v.id, 'service', 'Service ' || g, current_date - g * 7, 1500 + g,
       (array['scheduled', 'booking', 'in_service', 'completed', 'cancelled'])[1 + g % 5]
  from detail_vehicle v cross join generate_series(1, 60) g;

insert into public.fleet_inspections (company_id, vehicle_id, inspected_at, odometer, horn_ok, brakes_ok, overall_pass,
                                      defects, notes, signature_base64)
select v.company_id, v.id, now() - make_interval(days => g), 48000 - g * 100, g % 4 <> 0, g % 7 <> 0, g % 4 <> 0,
       case when g % 4 = 0 then 'Horn weak' end, 'Checked at the depot',
       'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=='
  from detail_vehicle v cross join generate_series(1, 60) g;

insert into public.fleet_incidents (company_id, vehicle_id, incident_type, occurred_at, description)
select v.company_id, v.id, 'accident', now() - make_interval(days => g * 3), 'Scraped at the loading bay'
  from detail_vehicle v cross join generate_series(1, 60) g;
