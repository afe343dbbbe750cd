#pragma once

#include "app/fleet/vehicle.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// Trip totals of one driver, over every trip of the company.
struct TripSummaryRow {
    QString driverId; // "unassigned" for trips without a driver
    QString driverName;
    QString companionRef;
    int tripCount = 0;
    double totalDistanceKm = 0;
    double totalFuelLitres = 0;
    int activeTrips = 0;
    std::optional<QString> lastTripAt; // started_at of the newest trip, as stored

    friend bool operator==(const TripSummaryRow &, const TripSummaryRow &) = default;
};

// One vehicle in the service dates report.
struct ServiceReportRow {
    QString id;
    QString registration;
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> vehicleType;
    std::optional<QString> lastServiceDate; // yyyy-MM-dd
    int odometer = 0;

    friend bool operator==(const ServiceReportRow &, const ServiceReportRow &) = default;
};

// The vehicles of one driver's name, latest service first, never serviced last.
struct DriverServiceGroup {
    QString driverName;
    QList<ServiceReportRow> rows;

    friend bool operator==(const DriverServiceGroup &, const DriverServiceGroup &) = default;
};

// Groups in the order their names first appear in the vehicle list.
using DriverServiceReport = QList<DriverServiceGroup>;

class DriverReports {
public:
    static inline const QString kUnassigned = QStringLiteral("Unassigned");

    // Trip rows (driver_id, driver_name, team_members(full_name, companion_ref), distance_km,
    // fuel_used_litres, started_at, status) newest first, summed per driver and sorted by lower-case
    // name. Throws JsonTypeError when team_members is neither an object nor null.
    static QList<TripSummaryRow> summarizeTrips(const QJsonArray &rows);
    // The name a vehicle is reported under: its driver, else a driver named in its metadata, else
    // "Unassigned".
    static QString driverNameOf(const Vehicle &vehicle);
    static DriverServiceReport serviceDatesByDriver(const QList<Vehicle> &vehicles);
    // The groups as shown and written: by name in character-code order, "Unassigned" last.
    static DriverServiceReport inDisplayOrder(DriverServiceReport report);
    // The CSV file of the report: header Driver,Registration,Make,Model,Type,LastServiceDate,Odometer,
    // one line per vehicle in display order, UTF-8 without a byte-order mark.
    static QByteArray csv(const DriverServiceReport &report);
    // "fleet_report_by_driver_yyyyMMdd_HHmm.csv" of the local moment.
    static QString csvFileName(const QDateTime &moment);
};

} // namespace kestrel
