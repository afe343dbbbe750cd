/*
 * Passes the fleet screens' requests to FleetService and reshapes data on the way. Reads copy
 * service records field by field into plain view structs; writes pack the dialogs' input into the
 * drafts or JSON the service takes. Nothing is kept between calls, and no exception is caught
 * here, so one thrown by the service comes out of the caller's co_await.
 */
#include "app/fleet/fleet_calls.h"

#include "app/fleet/fleet_service.h"

namespace kestrel::fleet_calls {

namespace {

// Takes a snapshot: hasAlert() is evaluated once here, and the card later works from the stored
// flag.
VehicleCardView cardOf(const Vehicle &vehicle)
{
    VehicleCardView view;
    view.id = vehicle.id;
    view.registration = vehicle.registration;
    view.make = vehicle.make;
    view.model = vehicle.model;
    view.vehicleType = vehicle.vehicleType;
    view.odometer = vehicle.odometer;
    view.status = vehicle.status;
    view.assignedDriverId = vehicle.assignedDriverId;
    view.assignedDriverName = vehicle.assignedDriverName;
    view.serviceOdoLimit = vehicle.serviceOdoLimit;
    view.hasAlert = vehicle.hasAlert();
    return view;
}

// The type is computed by the alert record and stored, so the card can pick its labels and icon
// without the record.
AlertView alertOf(const FleetAlert &alert)
{
    AlertView view;
    view.type = alert.type();
    view.vehicle = alert.vehicle;
    view.vehicleDesc = alert.vehicleDesc;
    view.vehicleId = alert.vehicleId;
    view.date = alert.date;
    view.overdue = alert.overdue;
    view.odometer = alert.odometer;
    view.maintenanceType = alert.maintenanceType;
    view.maintenanceDesc = alert.maintenanceDesc;
    view.maintenanceId = alert.maintenanceId;
    return view;
}

} // namespace

// One await fetches everything; the rest runs without suspending. Vehicles, alerts and fuel rows
// keep the order the service gave them.
QCoro::Task<FleetDashboardData> dashboard()
{
    const FleetDashboardSummary summary = co_await FleetService::getDashboardSummary();
    FleetDashboardData data;
    data.totalVehicles = summary.totalVehicles;
    data.activeVehicles = summary.activeVehicles;
    data.inService = summary.inService;
    data.activeTrips = summary.activeTrips;
    data.monthFuelSpend = summary.monthFuelSpend;
    data.allTimeFuelTotal = summary.allTimeFuelTotal;
    for (const Vehicle &vehicle : summary.vehicles)
        data.vehicles.append(cardOf(vehicle));
    for (const FleetAlert &alert : summary.alerts)
        data.alerts.append(alertOf(alert));
    for (const FleetFuelEntry &entry : summary.recentFuelLogs) {
        FuelRowView row;
        row.registration = entry.vehicleRegistration;
        row.station = entry.stationName;
        row.fuelType = entry.fuelType;
        row.litres = entry.litres;
        row.totalCost = entry.totalCost;
        row.filledAt = entry.filledAt;
        data.fuel.append(row);
    }
    co_return data;
}

// The input is taken by value so that it lives in the coroutine's own frame; a reference could
// dangle once the caller's object is gone while the call is suspended. The other calls here take
// their parameters the same way.
QCoro::Task<> addVehicle(NewVehicleInput input)
{
    VehicleDraft draft;
    draft.registration = input.registration;
    draft.make = input.make;
    draft.model = input.model;
    draft.vehicleType = input.vehicleType;
    draft.vin = input.vin;
    draft.color = input.color;
    draft.odometer = input.odometer;
    draft.year = input.year;
    draft.fuelType = input.fuelType;
    draft.tankCapacityLitres = input.tankCapacityLitres;
    draft.serviceOdoLimit = input.serviceOdoLimit;
    co_await FleetService::add(draft);
}

// An empty driverId is handed on as it is, not turned into an empty string.
QCoro::Task<> assignDriver(QString vehicleId, std::optional<QString> driverId)
{
    co_await FleetService::assignDriver(vehicleId, driverId);
}

QCoro::Task<> deleteVehicle(QString vehicleId)
{
    co_await FleetService::delete_(vehicleId);
}

// A booking is stored as a maintenance record: the booking date becomes its scheduled date, and
// the status is always "booking".
QCoro::Task<> bookService(QString vehicleId, ServiceBookingInput input)
{
    MaintenanceDraft draft;
    draft.vehicleId = vehicleId;
    draft.maintenanceType = input.maintenanceType;
    draft.description = input.description;
    draft.scheduledDate = input.bookingDate;
    draft.vendor = input.vendor;
    draft.status = QStringLiteral("booking");
    co_await FleetService::addMaintenance(draft);
}

// Sends a patch with a single key, so no other column is part of it. The column name is used
// unchecked as that key, so the caller must pass the stored name of a date column. The date goes
// out as yyyy-MM-dd, for example 2024-03-05.
QCoro::Task<> setVehicleDate(QString vehicleId, QString column, QDate date)
{
    QJsonObject values;
    values.insert(column, date.toString(Qt::ISODate));
    co_await FleetService::patchVehicle(vehicleId, values);
}

QCoro::Task<QList<QJsonObject>> tripsOfDriver(QString driverId)
{
    co_return co_await FleetService::getTripsByDriver(driverId);
}

// Sorted here so that the screen shows the same order as the CSV; sorting again when the file is
// written changes nothing.
QCoro::Task<DriverServiceReport> reportByDriver()
{
    const DriverServiceReport report = co_await FleetService::serviceDatesReportByDriver();
    co_return DriverReports::inDisplayOrder(report);
}

} // namespace kestrel::fleet_calls
