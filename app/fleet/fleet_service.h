#pragma once

#include "app/fleet/driver_report.h"
#include "app/fleet/fleet_incident.h"
#include "app/fleet/fleet_inspection.h"
#include "app/fleet/fleet_status.h"
#include "app/fleet/fleet_summary.h"
#include "app/fleet/fleet_trip.h"
#include "app/fleet/fuel_log.h"
#include "app/fleet/maintenance_record.h"
#include "app/fleet/vehicle.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// A new vehicle. Texts arrive trimmed; empty optional texts are not stored.
struct VehicleDraft {
    QString registration;
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> vehicleType;
    std::optional<QString> vin;
    std::optional<QString> color;
    int odometer = 0;
    std::optional<int> year;
    QString fuelType;
    std::optional<double> tankCapacityLitres;
    std::optional<int> serviceOdoLimit;
};

// A new maintenance record.
struct MaintenanceDraft {
    QString vehicleId;
    QString maintenanceType;
    QString description;
    std::optional<QDate> scheduledDate;
    std::optional<QString> vendor;
    double cost = 0;
    std::optional<QString> invoiceRef;
    std::optional<QString> notes;
    std::optional<int> odometerAtService;
    QString status = QStringLiteral("scheduled");
};

// Every editable field of a maintenance record; a none clears the stored value. Status is not touched.
struct MaintenanceChanges {
    QString id;
    QString maintenanceType;
    QString description;
    double cost = 0;
    std::optional<QString> vendor;
    std::optional<QString> invoiceRef;
    std::optional<QString> notes;
    std::optional<QDate> scheduledDate;
    std::optional<QDate> completedDate;
    std::optional<int> odometerAtService;
};

// The owner side's one gateway to the fleet tables. Reads without a company give nothing and send
// nothing; inserts without one throw "Not signed in". Writes by id touch only rows of the owner's
// company and throw "Vehicle not found" / "Maintenance record not found" when none changed. Backend
// failures reach the caller, apart from the guarded steps of the summary and getFuelTotal. Build the
// drafts in a local before awaiting (g++ 12).
class FleetService {
public:
    static constexpr int kPerVehicleLimit = 50;
    static constexpr int kDriverTripsLimit = 100;

    // Registration descending, with the assigned driver's name.
    static QCoro::Task<QList<Vehicle>> getAll();
    // Newest first, at most 50 each.
    static QCoro::Task<QList<FleetTrip>> getTrips(QString vehicleId);
    static QCoro::Task<QList<FuelLog>> getFuelLogs(QString vehicleId);
    static QCoro::Task<QList<MaintenanceRecord>> getMaintenance(QString vehicleId);
    static QCoro::Task<QList<FleetInspection>> getInspections(QString vehicleId);
    static QCoro::Task<QList<FleetIncident>> getIncidents(QString vehicleId);
    // total_cost of every fill of the company; 0 without a company and when the read fails.
    static QCoro::Task<double> getFuelTotal();

    static QCoro::Task<Vehicle> add(VehicleDraft draft);
    // Writes Vehicle::toRow over the vehicle's row.
    static QCoro::Task<> update(Vehicle vehicle);
    // Writes exactly the given columns.
    static QCoro::Task<> patchVehicle(QString vehicleId, QJsonObject values);
    // None removes the driver.
    static QCoro::Task<> assignDriver(QString vehicleId, std::optional<QString> memberId);
    // Takes its maintenance along. Refused while trips, fuel fills, inspections or incidents name
    // the vehicle, with a message that says which.
    static QCoro::Task<> delete_(QString vehicleId);

    static QCoro::Task<MaintenanceRecord> addMaintenance(MaintenanceDraft draft);
    static QCoro::Task<> updateMaintenance(MaintenanceChanges changes);
    static QCoro::Task<> updateMaintenanceStatus(QString recordId, QString status, std::optional<QDate> completedDate);
    static QCoro::Task<> deleteMaintenance(QString recordId);

    // The maintenance changes that move the vehicle's columns too, each one transaction: a failed
    // vehicle write leaves the record as it was. Cost must be finite and not negative.
    // With `updateNextDue` and a scheduled date, the vehicle's next service falls due on that date.
    static QCoro::Task<MaintenanceRecord> addMaintenanceRecord(MaintenanceDraft draft, bool updateNextDue);
    // As above; a completed date that changed and is later than the vehicle's last service date
    // becomes that date.
    static QCoro::Task<> editMaintenanceRecord(MaintenanceChanges changes, bool updateNextDue);
    // Forward in the flow only. In service takes the vehicle out and drops its next due date;
    // completion on `today` makes the vehicle active, records the service and drops a next due date
    // within 7 days of the record's scheduled date.
    static QCoro::Task<> advanceMaintenance(QString recordId, MaintenanceStatus status, QDate today);
    // The vehicle goes back to active when this was its only record in service.
    static QCoro::Task<> cancelMaintenance(QString recordId);

    // Counts, this month's fuel, the latest fills and the alerts. A failed vehicle read fails the
    // call; bookings, active trips and fuel each fail quietly to what they had.
    static QCoro::Task<FleetDashboardSummary> getDashboardSummary();

    static QCoro::Task<QList<TripSummaryRow>> getTripSummaryByDriver();
    static QCoro::Task<DriverServiceReport> serviceDatesReportByDriver();
    // The driver's 100 newest trips as stored, with vehicles(registration, make, model) embedded.
    static QCoro::Task<QList<QJsonObject>> getTripsByDriver(QString driverId);
};

} // namespace kestrel
