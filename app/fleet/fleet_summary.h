#pragma once

#include "app/fleet/fleet_status.h"
#include "app/fleet/vehicle.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// One fill in the dashboard's latest fuel list.
struct FleetFuelEntry {
    QString id;
    QString vehicleId;
    std::optional<QString> vehicleRegistration;
    QString filledAt; // as stored
    double litres = 0;
    double totalCost = 0; // rand
    std::optional<QString> fuelType;
    std::optional<QString> stationName;

    friend bool operator==(const FleetFuelEntry &, const FleetFuelEntry &) = default;
};

// One condition of one vehicle that asks the owner to act.
struct FleetAlert {
    FleetAlertKind kind = FleetAlertKind::LicenseExpiry;
    QString vehicle;     // registration
    QString vehicleDesc; // make and model
    QString vehicleId;
    std::optional<int> odometer; // none for bookings
    // yyyy-MM-dd for the date kinds, "91000 / 100000 km" for the odometer, the stored text for bookings.
    QString date;
    bool overdue = false;
    // Bookings only.
    QString maintenanceType;
    QString maintenanceDesc;
    QString maintenanceId;

    QString type() const { return FleetStatus::wire(kind); }

    friend bool operator==(const FleetAlert &, const FleetAlert &) = default;
};

// Everything the fleet dashboard shows, from one call.
struct FleetDashboardSummary {
    int totalVehicles = 0;
    int activeVehicles = 0;
    int inService = 0;
    int activeTrips = 0;
    double monthFuelSpend = 0;   // every fill of the company since the month started
    double allTimeFuelTotal = 0; // the fills in recentFuelLogs
    QList<FleetFuelEntry> recentFuelLogs; // newest first, at most 30
    QList<FleetAlert> alerts;
    QList<Vehicle> vehicles; // registration descending
};

// The rules of the summary, apart from the requests.
class FleetSummaryRules {
public:
    static constexpr qint64 kExpiryWindowSeconds = 2'592'000; // 30 days
    static constexpr qint64 kBookingHorizonSeconds = 1'209'600; // 14 days
    static constexpr int kRecentFuelLimit = 30;

    // 90 % of the service limit, halves away from zero (15 gives 14).
    static int odometerThreshold(int serviceOdoLimit);
    // Licence, insurance, service date and odometer alerts, vehicle by vehicle in list order.
    static QList<FleetAlert> vehicleAlerts(const QList<Vehicle> &vehicles, const QDateTime &now);
    // "yyyy-MM-dd" of now plus 14 days: the last scheduled date a booking query asks for.
    static QString bookingHorizon(const QDateTime &now);
    // Appends booking alerts for maintenance rows (with embedded vehicles(registration, make, model)),
    // in their order; a service or oil change booking of a vehicle with a service date alert is left
    // out. Throws JsonTypeError for a value of the wrong kind (what was added stays).
    static void appendBookingAlerts(QList<FleetAlert> &alerts, const QJsonArray &rows, const QDateTime &now);
    // Local midnight of the first day of now's month.
    static QDateTime monthStart(const QDateTime &now);
    // The latest fills and their total. Throws JsonTypeError at a row of the wrong kind, after
    // keeping what came before it.
    static void readRecentFuel(FleetDashboardSummary &summary, const QJsonArray &rows);
    // total_cost of every row, null as 0.
    static double costSum(const QJsonArray &rows);
};

} // namespace kestrel
