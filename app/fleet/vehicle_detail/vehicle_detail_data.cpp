#include "app/fleet/vehicle_detail/vehicle_detail_data.h"

#include "app/fleet/fleet_service.h"

#include <exception>

namespace kestrel {

namespace {

// The task's result, or none when it failed. The task is already running when handed over.
template <typename T>
QCoro::Task<std::optional<T>> quietly(QCoro::Task<T> task)
{
    try {
        T value = co_await std::move(task);
        co_return std::optional<T>(std::move(value));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<VehicleDetailData> loadVehicleDetail(QString vehicleId)
{
    VehicleDetailData data;
    const std::optional<QList<Vehicle>> vehicles = co_await quietly(FleetService::getAll());
    if (!vehicles)
        co_return data;
    data.vehicleRead = true;
    for (const Vehicle &vehicle : *vehicles) {
        if (vehicle.id == vehicleId) {
            data.vehicle = vehicle;
            break;
        }
    }
    if (!data.vehicle)
        co_return data;
    // Started together; each is awaited in turn while the others are already on their way.
    auto trips = quietly(FleetService::getTrips(vehicleId));
    auto fuel = quietly(FleetService::getFuelLogs(vehicleId));
    auto maintenance = quietly(FleetService::getMaintenance(vehicleId));
    auto inspections = quietly(FleetService::getInspections(vehicleId));
    auto incidents = quietly(FleetService::getIncidents(vehicleId));
    data.trips = co_await std::move(trips);
    data.fuelLogs = co_await std::move(fuel);
    data.maintenance = co_await std::move(maintenance);
    data.inspections = co_await std::move(inspections);
    data.incidents = co_await std::move(incidents);
    co_return data;
}

} // namespace kestrel
