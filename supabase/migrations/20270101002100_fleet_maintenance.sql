-- Maintenance changes that move their vehicle's columns too: each procedure writes the record and the
-- vehicle in one transaction, so a failed vehicle write leaves the record as it was and a retry cannot
-- store a second record. They run as the caller: the row rules of both tables still apply, and
-- another company's record or vehicle reads as not found.

create function kestrel_private.check_maintenance_numbers(p_cost double precision, p_odometer integer)
returns void
language plpgsql
immutable
security invoker
set search_path = ''
as $$
begin
  -- 'NaN' and 'Infinity' arrive as texts that cast to a double.
  if p_cost is null or p_cost in ('NaN'::double precision, 'Infinity'::double precision, '-Infinity'::double precision)
     or p_cost < 0 then
    raise exception 'Cost must be a finite amount of at least 0' using errcode = '22023';
  end if;
  if p_odometer < 0 then
    raise exception 'Odometer cannot be negative' using errcode = '22023';
  end if;
end
$$;

-- Writes the given columns of the vehicle; none changed means it is not the caller's.
create function kestrel_private.patch_maintained_vehicle(p_vehicle_id uuid, p_values jsonb)
returns void
language plpgsql
security invoker
set search_path = ''
as $$
begin
  if p_values = '{}'::jsonb then
    return;
  end if;
  update public.vehicles v
     set status = case when p_values ? 'status' then p_values ->> 'status' else v.status end,
         last_service_date = case when p_values ? 'last_service_date' then (p_values ->> 'last_service_date')::date
                                  else v.last_service_date end,
         next_service_due = case when p_values ? 'next_service_due' then (p_values ->> 'next_service_due')::date
                                 else v.next_service_due end
   where v.id = p_vehicle_id;
  if not found then
    raise exception 'Vehicle not found' using errcode = 'P0002';
  end if;
end
$$;

create function public.add_maintenance_record(
  p_vehicle_id uuid, p_maintenance_type text, p_description text, p_scheduled_date date,
  p_odometer_at_service integer, p_cost double precision, p_vendor text, p_invoice_ref text, p_notes text,
  p_update_next_due boolean)
returns public.fleet_maintenance
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_company uuid;
  v_row public.fleet_maintenance;
begin
  perform kestrel_private.check_maintenance_numbers(p_cost, p_odometer_at_service);
  if btrim(coalesce(p_description, '')) = '' then
    raise exception 'Description required' using errcode = '22023';
  end if;
  select v.company_id into v_company from public.vehicles v where v.id = p_vehicle_id;
  if not found then
    raise exception 'Vehicle not found' using errcode = 'P0002';
  end if;
  insert into public.fleet_maintenance (company_id, vehicle_id, maintenance_type, description, scheduled_date,
                                        odometer_at_service, cost, vendor, invoice_ref, notes)
  values (v_company, p_vehicle_id, coalesce(p_maintenance_type, 'service'), p_description, p_scheduled_date,
          p_odometer_at_service, p_cost, p_vendor, p_invoice_ref, p_notes)
  returning * into v_row;
  if coalesce(p_update_next_due, false) and p_scheduled_date is not null then
    perform kestrel_private.patch_maintained_vehicle(p_vehicle_id,
                                                     jsonb_build_object('next_service_due', p_scheduled_date));
  end if;
  return v_row;
end
$$;

-- Every field but the status. The vehicle's last service date follows a completed date only when that
-- date changed and is later than the one stored, so editing an old record never moves it back.
create function public.edit_maintenance_record(
  p_id uuid, p_maintenance_type text, p_description text, p_scheduled_date date, p_completed_date date,
  p_odometer_at_service integer, p_cost double precision, p_vendor text, p_invoice_ref text, p_notes text,
  p_update_next_due boolean)
returns void
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_old public.fleet_maintenance;
  v_last date;
  v_changes jsonb := '{}'::jsonb;
begin
  perform kestrel_private.check_maintenance_numbers(p_cost, p_odometer_at_service);
  if btrim(coalesce(p_description, '')) = '' then
    raise exception 'Description required' using errcode = '22023';
  end if;
  select * into v_old from public.fleet_maintenance m where m.id = p_id for update;
  if not found then
    raise exception 'Maintenance record not found' using errcode = 'P0002';
  end if;
  update public.fleet_maintenance m
     set maintenance_type = coalesce(p_maintenance_type, m.maintenance_type),
         description = p_description,
         scheduled_date = p_scheduled_date,
         completed_date = p_completed_date,
         odometer_at_service = p_odometer_at_service,
         cost = p_cost,
         vendor = p_vendor,
         invoice_ref = p_invoice_ref,
         notes = p_notes
   where m.id = p_id;
  if coalesce(p_update_next_due, false) and p_scheduled_date is not null then
    v_changes := v_changes || jsonb_build_object('next_service_due', p_scheduled_date);
  end if;
  if p_completed_date is distinct from v_old.completed_date and p_completed_date is not null then
    select v.last_service_date into v_last from public.vehicles v where v.id = v_old.vehicle_id for update;
    if v_last is null or p_completed_date > v_last then
      v_changes := v_changes || jsonb_build_object('last_service_date', p_completed_date);
    end if;
  end if;
  perform kestrel_private.patch_maintained_vehicle(v_old.vehicle_id, v_changes);
end
$$;

-- Moves a record forward in the flow scheduled, booking, in service, completed; steps may be skipped,
-- never gone back. In service takes the vehicle out of service rotation and drops its next due date;
-- completion (dated the caller's local `p_today`) returns the vehicle to active, records the service
-- and drops a next due date that lay within 7 days of the record's scheduled date.
create function public.advance_maintenance_record(p_id uuid, p_status text, p_today date)
returns void
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_flow constant text[] := array['scheduled', 'booking', 'in_service', 'completed'];
  v_old public.fleet_maintenance;
  v_next_due date;
  v_changes jsonb := '{}'::jsonb;
begin
  if p_today is null or coalesce(array_position(v_flow, p_status), 1) = 1 then
    raise exception 'A record can only move to booking, in service or completed' using errcode = '22023';
  end if;
  select * into v_old from public.fleet_maintenance m where m.id = p_id for update;
  if not found then
    raise exception 'Maintenance record not found' using errcode = 'P0002';
  end if;
  if coalesce(array_position(v_flow, v_old.status), 99) >= array_position(v_flow, p_status) then
    raise exception 'This record is % and cannot move to %', replace(v_old.status, '_', ' '), replace(p_status, '_', ' ')
      using errcode = 'P0001';
  end if;
  update public.fleet_maintenance m
     set status = p_status,
         completed_date = case when p_status = 'completed' then p_today else m.completed_date end
   where m.id = p_id;
  if p_status = 'in_service' then
    v_changes := jsonb_build_object('status', 'in_service', 'next_service_due', null);
  elsif p_status = 'completed' then
    select v.next_service_due into v_next_due from public.vehicles v where v.id = v_old.vehicle_id for update;
    v_changes := jsonb_build_object('status', 'active', 'last_service_date', p_today);
    if v_old.scheduled_date is not null and v_next_due is not null
       and abs(v_next_due - v_old.scheduled_date) <= 7 then
      v_changes := v_changes || jsonb_build_object('next_service_due', null);
    end if;
  end if;
  perform kestrel_private.patch_maintained_vehicle(v_old.vehicle_id, v_changes);
end
$$;

-- Cancels a record that is not completed. When it was the vehicle's only record in service, the
-- vehicle, if still in service, goes back to active.
create function public.cancel_maintenance_record(p_id uuid)
returns void
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_old public.fleet_maintenance;
begin
  select * into v_old from public.fleet_maintenance m where m.id = p_id for update;
  if not found then
    raise exception 'Maintenance record not found' using errcode = 'P0002';
  end if;
  if v_old.status = 'completed' then
    raise exception 'A completed record cannot be cancelled' using errcode = 'P0001';
  end if;
  update public.fleet_maintenance m set status = 'cancelled' where m.id = p_id;
  if v_old.status = 'in_service'
     and not exists (select 1 from public.fleet_maintenance o
                      where o.vehicle_id = v_old.vehicle_id and o.id <> p_id and o.status = 'in_service') then
    update public.vehicles v set status = 'active' where v.id = v_old.vehicle_id and v.status = 'in_service';
  end if;
end
$$;

revoke all on function kestrel_private.check_maintenance_numbers(double precision, integer) from public, anon;
revoke all on function kestrel_private.patch_maintained_vehicle(uuid, jsonb) from public, anon;
grant execute on function kestrel_private.check_maintenance_numbers(double precision, integer) to authenticated, service_role;
grant execute on function kestrel_private.patch_maintained_vehicle(uuid, jsonb) to authenticated, service_role;

revoke all on function public.add_maintenance_record(uuid, text, text, date, integer, double precision, text, text, text, boolean)
  from public, anon;
revoke all on function public.edit_maintenance_record(uuid, text, text, date, date, integer, double precision, text, text, text, boolean)
  from public, anon;
revoke all on function public.advance_maintenance_record(uuid, text, date) from public, anon;
revoke all on function public.cancel_maintenance_record(uuid) from public, anon;
grant execute on function public.add_maintenance_record(uuid, text, text, date, integer, double precision, text, text, text, boolean)
  to authenticated, service_role;
grant execute on function public.edit_maintenance_record(uuid, text, text, date, date, integer, double precision, text, text, text, boolean)
  to authenticated, service_role;
grant execute on function public.advance_maintenance_record(uuid, text, date) to authenticated, service_role;
grant execute on function public.cancel_maintenance_record(uuid) to authenticated, service_role;
