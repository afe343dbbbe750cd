"""The fleet: vehicles with their drivers, a licence running out and a service coming up, the
maintenance history, the month's fuel fills and the last few trips."""

import datetime



TABLES = ["vehicles", "fleet_maintenance", "fleet_fuel_logs", "fleet_trips"]

# key, registration, make, model, type, year, odometer, service limit, driver, licence and insurance in days
VEHICLES = [
    ("hilux", "CA 482-193", "Toyota", "Hilux 2.4 GD-6", "Bakkie", 2021, 78250, 90000, "sipho", 210, 140),
    ("ranger", "CA 617-055", "Ford", "Ranger 2.0 XL", "Bakkie", 2022, 61900, 75000, "zanele", 12, 300),
    ("polo", "CY 903-441", "Volkswagen", "Polo Vivo 1.4", "Sedan", 2019, 118400, 135000, "lerato", 95, 60),
    ("quantum", "CA 255-870", "Toyota", "Quantum 2.5 D-4D", "Van", 2018, 203700, 230000, None, -6, 180),
]

STATIONS = ["Engen Beaufort West", "Shell Oudtshoorn", "Sasol Worcester", "BP Paarl"]


def _at(today, days_ago, hour):
    moment = datetime.datetime.combine(today - datetime.timedelta(days=days_ago), datetime.time(hour))
    return moment.astimezone().isoformat()


def seed(owner, today):
    owner.upsert("vehicles", [{
        "id": owner.id("vehicles", key), "company_id": owner.company_id, "registration": registration,
        "make": make, "model": model, "vehicle_type": kind, "year": year, "odometer": odometer,
        "service_odo_limit": limit, "fuel_type": "Diesel" if kind != "Sedan" else "Petrol",
        "assigned_driver_id": owner.id("team_members", driver) if driver else None,
        "status": "in_service" if key == "quantum" else "active", "license_expiry": (today + datetime.timedelta(days=licence)).isoformat(),
        "insurance_expiry": (today + datetime.timedelta(days=insurance)).isoformat(),
        "last_service_date": (today - datetime.timedelta(days=120)).isoformat(),
        "next_service_due": (today + datetime.timedelta(days=20 if key == "polo" else 90)).isoformat(),
    } for key, registration, make, model, kind, year, odometer, limit, driver, licence, insurance in VEHICLES])

    maintenance = []
    for index, (key, *_rest) in enumerate(VEHICLES):
        maintenance.append({
            "id": owner.id("fleet_maintenance", f"{key}/last"), "company_id": owner.company_id,
            "vehicle_id": owner.id("vehicles", key), "maintenance_type": "service",
            "description": "Major service and brake pads", "status": "completed",
            "scheduled_date": (today - datetime.timedelta(days=125)).isoformat(),
            "completed_date": (today - datetime.timedelta(days=120)).isoformat(),
            "cost": 4850.0 + 350 * index, "vendor": "Karoo Auto Centre", "invoice_ref": f"KAC-{2210 + index}",
        })
    maintenance.append({
        "id": owner.id("fleet_maintenance", "polo/next"), "company_id": owner.company_id,
        "vehicle_id": owner.id("vehicles", "polo"), "maintenance_type": "service",
        "description": "120,000 km service", "status": "booking",
        "scheduled_date": (today + datetime.timedelta(days=9)).isoformat(), "completed_date": None,
        "cost": 0.0, "vendor": "Karoo Auto Centre", "invoice_ref": None,
    })
    # One of each other stage, so the maintenance tab shows its groups and status colours.
    for key, name, kind, description, status, days, cost, vendor in [
        ("hilux", "hilux/oil", "oil_change", "Oil and filter at 85,000 km", "scheduled", 24, 0.0, None),
        ("quantum", "quantum/clutch", "other", "Clutch plate and release bearing", "in_service", -2, 7420.0, "N1 Clutch & Brake"),
        ("ranger", "ranger/tyres", "tyre_change", "Four all-terrain tyres", "pending", 5, 9860.0, "Tiger Wheel & Tyre"),
        ("ranger", "ranger/wipers", "other", "Wiper blades", "cancelled", -30, 0.0, None),
    ]:
        maintenance.append({
            "id": owner.id("fleet_maintenance", name), "company_id": owner.company_id,
            "vehicle_id": owner.id("vehicles", key), "maintenance_type": kind, "description": description,
            "status": status, "scheduled_date": (today + datetime.timedelta(days=days)).isoformat(),
            "completed_date": None, "cost": cost, "vendor": vendor, "invoice_ref": None,
        })
    owner.upsert("fleet_maintenance", maintenance)

    owner.upsert("fleet_fuel_logs", [{
        "id": owner.id("fleet_fuel_logs", f"fill/{day}"), "company_id": owner.company_id,
        "vehicle_id": owner.id("vehicles", VEHICLES[day % 3][0]),
        "driver_id": owner.id("team_members", VEHICLES[day % 3][8]),
        "filled_at": _at(today, day * 3, 7 + day % 9), "litres": 48.0 + day % 17,
        "cost_per_litre": 22.85, "total_cost": round((48.0 + day % 17) * 22.85, 2),
        "odometer_at_fill": VEHICLES[day % 3][6] - day * 140, "fuel_type": "Diesel",
        "station_name": STATIONS[day % len(STATIONS)],
    } for day in range(10)])

    owner.upsert("fleet_trips", [{
        "id": owner.id("fleet_trips", f"trip/{day}"), "company_id": owner.company_id,
        "vehicle_id": owner.id("vehicles", "hilux"), "driver_id": owner.id("team_members", "sipho"),
        "driver_name": "Sipho Dlamini", "started_at": _at(today, day * 2 + 1, 7),
        "ended_at": _at(today, day * 2 + 1, 16), "start_odometer": 78250 - (day + 1) * 180,
        "end_odometer": 78250 - day * 180, "distance_km": 180.0, "start_location": "Beaufort West",
        "end_location": ["Laingsburg", "Prince Albert", "Murraysburg"][day % 3],
        "purpose": "Site installation", "status": "completed",
    } for day in range(6)])


