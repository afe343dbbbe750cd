-- Fleet: vehicles with their trips, fuel fills, maintenance, inspections and incidents, and where
-- each companion member is on duty. The owner writes vehicles and maintenance; the companion
-- procedures write the rest.

create table public.vehicles (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  registration text not null check (btrim(registration) <> ''),
  make text,
  model text,
  vehicle_type text,
  -- Kilometres.
  odometer integer not null default 0,
  last_service_date date,
  metadata jsonb,
  assigned_driver_id uuid references public.team_members (id) on delete set null,
  status text not null default 'active',
  license_expiry date,
  insurance_expiry date,
  next_service_due date,
  vin text,
  color text,
  year integer,
  fuel_type text,
  tank_capacity_litres double precision,
  -- Odometer reading at which the next service falls due.
  service_odo_limit integer,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index vehicles_company_registration_idx on public.vehicles (company_id, registration desc);
create index vehicles_assigned_driver_idx on public.vehicles (assigned_driver_id);

create trigger vehicles_set_updated_at
  before insert or update on public.vehicles
  for each row execute function public.set_updated_at();

-- History rows hold their vehicle (no action): deleting a vehicle with history is refused, while a
-- company delete still removes both through their company keys.
create table public.fleet_trips (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  vehicle_id uuid not null references public.vehicles (id),
  driver_id uuid references public.team_members (id) on delete set null,
  driver_name text,
  started_at timestamptz not null,
  ended_at timestamptz,
  start_odometer integer,
  end_odometer integer,
  distance_km double precision,
  start_location text,
  end_location text,
  start_lat double precision,
  start_lng double precision,
  end_lat double precision,
  end_lng double precision,
  purpose text,
  fuel_used_litres double precision,
  notes text,
  status text not null default 'in_progress',
  created_at timestamptz not null default now()
);
create index fleet_trips_company_started_idx on public.fleet_trips (company_id, started_at desc);
create index fleet_trips_vehicle_started_idx on public.fleet_trips (vehicle_id, started_at desc);
create index fleet_trips_driver_started_idx on public.fleet_trips (driver_id, started_at desc);
create index fleet_trips_company_active_idx on public.fleet_trips (company_id) where status = 'in_progress';

create table public.fleet_fuel_logs (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  vehicle_id uuid not null references public.vehicles (id),
  driver_id uuid references public.team_members (id) on delete set null,
  filled_at timestamptz not null,
  litres double precision not null,
  cost_per_litre double precision,
  -- Rand.
  total_cost double precision,
  odometer_at_fill integer,
  fuel_type text,
  station_name text,
  receipt_url text,
  notes text,
  created_at timestamptz not null default now()
);
create index fleet_fuel_logs_company_filled_idx on public.fleet_fuel_logs (company_id, filled_at desc);
create index fleet_fuel_logs_vehicle_filled_idx on public.fleet_fuel_logs (vehicle_id, filled_at desc);
create index fleet_fuel_logs_driver_idx on public.fleet_fuel_logs (driver_id);

-- Maintenance goes with its vehicle.
create table public.fleet_maintenance (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  vehicle_id uuid not null references public.vehicles (id) on delete cascade,
  maintenance_type text not null default 'service',
  description text not null default '',
  scheduled_date date,
  completed_date date,
  odometer_at_service integer,
  -- Rand.
  cost double precision not null default 0,
  vendor text,
  invoice_ref text,
  status text not null default 'scheduled'
    check (status in ('scheduled', 'booking', 'pending', 'in_service', 'completed', 'cancelled')),
  notes text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index fleet_maintenance_vehicle_created_idx on public.fleet_maintenance (vehicle_id, created_at desc);
create index fleet_maintenance_company_booking_idx on public.fleet_maintenance (company_id, scheduled_date desc)
  where status in ('booking', 'pending', 'in_service') and scheduled_date is not null;

create trigger fleet_maintenance_set_updated_at
  before insert or update on public.fleet_maintenance
  for each row execute function public.set_updated_at();

create table public.fleet_inspections (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  vehicle_id uuid not null references public.vehicles (id),
  driver_id uuid references public.team_members (id) on delete set null,
  inspection_type text not null default 'pre_trip',
  inspected_at timestamptz not null,
  odometer integer,
  tyres_ok boolean,
  brakes_ok boolean,
  lights_ok boolean,
  oil_level_ok boolean,
  coolant_ok boolean,
  windscreen_ok boolean,
  mirrors_ok boolean,
  horn_ok boolean,
  seatbelts_ok boolean,
  fire_extinguisher_ok boolean,
  first_aid_ok boolean,
  triangle_ok boolean,
  overall_pass boolean,
  defects text,
  notes text,
  -- The driver's signature as a base64 PNG.
  signature_base64 text,
  created_at timestamptz not null default now()
);
create index fleet_inspections_vehicle_inspected_idx on public.fleet_inspections (vehicle_id, inspected_at desc);
create index fleet_inspections_company_idx on public.fleet_inspections (company_id);
create index fleet_inspections_driver_idx on public.fleet_inspections (driver_id);

create table public.fleet_incidents (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  vehicle_id uuid not null references public.vehicles (id),
  driver_id uuid references public.team_members (id) on delete set null,
  incident_type text not null default 'accident',
  occurred_at timestamptz not null,
  location text,
  lat double precision,
  lng double precision,
  description text,
  damage_description text,
  estimated_cost double precision,
  actual_cost double precision,
  insurance_claim_ref text,
  police_case_number text,
  status text,
  notes text,
  photos jsonb,
  created_at timestamptz not null default now()
);
create index fleet_incidents_vehicle_occurred_idx on public.fleet_incidents (vehicle_id, occurred_at desc);
create index fleet_incidents_company_idx on public.fleet_incidents (company_id);
create index fleet_incidents_driver_idx on public.fleet_incidents (driver_id);

-- Where each member with companion access is, while on duty.
create table public.companion_presence (
  id uuid primary key default gen_random_uuid(),
  company_id uuid not null references public.companies (id) on delete cascade,
  member_id uuid not null unique references public.team_members (id) on delete cascade,
  is_clocked_in boolean not null default false,
  started_at timestamptz,
  lat double precision,
  lng double precision,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index companion_presence_company_idx on public.companion_presence (company_id);

create trigger companion_presence_set_updated_at
  before insert or update on public.companion_presence
  for each row execute function public.set_updated_at();

-- A referenced vehicle or member must be of the row's own company: the keys alone accept any. They
-- run with the caller's rights, so they tell nothing about rows the caller may not read.
create function kestrel_private.company_vehicle(vehicle uuid, company uuid) returns boolean
language sql stable
security invoker
set search_path = ''
as $$
  select vehicle is null
      or exists (select 1 from public.vehicles v where v.id = company_vehicle.vehicle
                                                   and v.company_id = company_vehicle.company)
$$;

create function kestrel_private.company_member(member uuid, company uuid) returns boolean
language sql stable
security invoker
set search_path = ''
as $$
  select member is null
      or exists (select 1 from public.team_members m where m.id = company_member.member
                                                       and m.company_id = company_member.company)
$$;

revoke all on function kestrel_private.company_vehicle(uuid, uuid) from public, anon;
revoke all on function kestrel_private.company_member(uuid, uuid) from public, anon;
grant execute on function kestrel_private.company_vehicle(uuid, uuid) to authenticated, service_role;
grant execute on function kestrel_private.company_member(uuid, uuid) to authenticated, service_role;

alter table public.vehicles enable row level security;
alter table public.fleet_trips enable row level security;
alter table public.fleet_fuel_logs enable row level security;
alter table public.fleet_maintenance enable row level security;
alter table public.fleet_inspections enable row level security;
alter table public.fleet_incidents enable row level security;
alter table public.companion_presence enable row level security;

create policy vehicles_select_own on public.vehicles
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy vehicles_insert_own on public.vehicles
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id)
              and kestrel_private.company_member(assigned_driver_id, company_id));
create policy vehicles_update_own on public.vehicles
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id)
              and kestrel_private.company_member(assigned_driver_id, company_id));
create policy vehicles_delete_own on public.vehicles
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

-- The five history tables share one shape of policy.
do $$
declare
  t text;
begin
  foreach t in array array['fleet_trips', 'fleet_fuel_logs', 'fleet_inspections', 'fleet_incidents'] loop
    execute format('create policy %1$s_select_own on public.%1$I for select to authenticated
                      using (kestrel_private.owns_company(company_id))', t);
    execute format('create policy %1$s_insert_own on public.%1$I for insert to authenticated
                      with check (kestrel_private.owns_company(company_id)
                                  and kestrel_private.company_vehicle(vehicle_id, company_id)
                                  and kestrel_private.company_member(driver_id, company_id))', t);
    execute format('create policy %1$s_update_own on public.%1$I for update to authenticated
                      using (kestrel_private.owns_company(company_id))
                      with check (kestrel_private.owns_company(company_id)
                                  and kestrel_private.company_vehicle(vehicle_id, company_id)
                                  and kestrel_private.company_member(driver_id, company_id))', t);
    execute format('create policy %1$s_delete_own on public.%1$I for delete to authenticated
                      using (kestrel_private.owns_company(company_id))', t);
  end loop;
end
$$;

create policy fleet_maintenance_select_own on public.fleet_maintenance
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy fleet_maintenance_insert_own on public.fleet_maintenance
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id)
              and kestrel_private.company_vehicle(vehicle_id, company_id));
create policy fleet_maintenance_update_own on public.fleet_maintenance
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id)
              and kestrel_private.company_vehicle(vehicle_id, company_id));
create policy fleet_maintenance_delete_own on public.fleet_maintenance
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

create policy companion_presence_select_own on public.companion_presence
  for select to authenticated
  using (kestrel_private.owns_company(company_id));
create policy companion_presence_insert_own on public.companion_presence
  for insert to authenticated
  with check (kestrel_private.owns_company(company_id)
              and kestrel_private.company_member(member_id, company_id));
create policy companion_presence_update_own on public.companion_presence
  for update to authenticated
  using (kestrel_private.owns_company(company_id))
  with check (kestrel_private.owns_company(company_id)
              and kestrel_private.company_member(member_id, company_id));
create policy companion_presence_delete_own on public.companion_presence
  for delete to authenticated
  using (kestrel_private.owns_company(company_id));

revoke all on table public.vehicles, public.fleet_trips, public.fleet_fuel_logs, public.fleet_maintenance,
  public.fleet_inspections, public.fleet_incidents, public.companion_presence
  from public, anon, authenticated;
grant select, insert, update, delete on table public.vehicles, public.fleet_trips, public.fleet_fuel_logs,
  public.fleet_maintenance, public.fleet_inspections, public.fleet_incidents, public.companion_presence
  to authenticated;
grant all on table public.vehicles, public.fleet_trips, public.fleet_fuel_logs, public.fleet_maintenance,
  public.fleet_inspections, public.fleet_incidents, public.companion_presence to service_role;

-- The fleet's live map follows who is on duty as it changes.
alter publication supabase_realtime add table public.companion_presence;
