#pragma once

#include "app/fleet/fleet_incident.h"
#include "app/fleet/fleet_inspection.h"
#include "app/fleet/fleet_trip.h"
#include "app/fleet/fuel_log.h"
#include "app/fleet/maintenance_record.h"
#include "app/fleet/vehicle.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// What a vehicle's page shows. A part that could not be read is none, so the page keeps what it
// had; `vehicleRead` says whether the vehicle list itself came back.
struct VehicleDetailData {
    bool vehicleRead = false;
    std::optional<Vehicle> vehicle; // none: not among the company's vehicles
    std::optional<QList<FleetTrip>> trips;
    std::optional<QList<FuelLog>> fuelLogs;
    std::optional<QList<MaintenanceRecord>> maintenance;
    std::optional<QList<FleetInspection>> inspections;
    std::optional<QList<FleetIncident>> incidents;
};

// The company's vehicle with that id, then its five lists read side by side. Never throws.
QCoro::Task<VehicleDetailData> loadVehicleDetail(QString vehicleId);

} // namespace kestrel
