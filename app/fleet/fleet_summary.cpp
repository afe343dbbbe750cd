/*
 * Turns loaded vehicles and raw JSON rows into the alerts, fuel list and cost totals of a
 * dashboard summary; it makes no requests and takes the current time from the caller.
 * vehicleAlerts has to fill the list before appendBookingAlerts extends it, because the booking
 * step searches the alerts already there to drop visits that a service date alert covers. Month
 * start and booking horizon are worked out in the zone of Clock::localZone(), while the alert
 * windows are plain spans of seconds.
 */
#include "app/fleet/fleet_summary.h"

#include "app/core/clock.h"
#include "app/core/json_field_reader.h"
#include "app/fleet/fleet_reading.h"

#include <QStringList>

namespace kestrel {

namespace {

const QString kVehicles = QStringLiteral("vehicles");

// Fills what the date alerts and the odometer alert share. The caller still has to set date and
// overdue; the booking texts stay empty.
FleetAlert vehicleAlert(FleetAlertKind kind, const Vehicle &vehicle, const QString &description)
{
    FleetAlert alert;
    alert.kind = kind;
    alert.vehicle = vehicle.registration;
    alert.vehicleDesc = description;
    alert.vehicleId = vehicle.id;
    alert.odometer = vehicle.odometer;
    return alert;
}

} // namespace

int FleetSummaryRules::odometerThreshold(int serviceOdoLimit)
{
    // In tenths, so the half is exact.
    const qint64 tenths = 9LL * serviceOdoLimit;
    // Adding 5 before dividing by 10 rounds a half up, and negatives are mirrored because integer
    // division cuts toward zero. A limit of 15 gives 135 tenths, then 140 / 10 = 14; -15 gives
    // -14.
    return int(tenths >= 0 ? (tenths + 5) / 10 : -((-tenths + 5) / 10));
}

QList<FleetAlert> FleetSummaryRules::vehicleAlerts(const QList<Vehicle> &vehicles, const QDateTime &now)
{
    // The window is open at its end: a date exactly at limit raises no alert yet.
    const QDateTime limit = now.addSecs(kExpiryWindowSeconds);
    QList<FleetAlert> alerts;
    for (const Vehicle &vehicle : vehicles) {
        QStringList parts;
        if (vehicle.make)
            parts.append(*vehicle.make);
        if (vehicle.model)
            parts.append(*vehicle.model);
        const QString description = parts.join(QLatin1Char(' '));
        // A missing date raises nothing. There is no lower bound, so a date long past still gets
        // its alert and is marked overdue.
        const auto byDate = [&](FleetAlertKind kind, const std::optional<QDateTime> &date) {
            if (!date || !(*date < limit))
                return;
            FleetAlert alert = vehicleAlert(kind, vehicle, description);
            alert.date = FleetReading::dayText(*date);
            alert.overdue = *date < now;
            alerts.append(alert);
        };
        byDate(FleetAlertKind::LicenseExpiry, vehicle.licenseExpiry);
        byDate(FleetAlertKind::InsuranceExpiry, vehicle.insuranceExpiry);
        byDate(FleetAlertKind::ServiceDue, vehicle.nextServiceDue);
        // The alert appears at the threshold and turns overdue at the limit itself: a limit of
        // 100000 km alerts from 90000 and is overdue from 100000.
        if (vehicle.serviceOdoLimit && vehicle.odometer >= odometerThreshold(*vehicle.serviceOdoLimit)) {
            FleetAlert alert = vehicleAlert(FleetAlertKind::ServiceOdo, vehicle, description);
            alert.date = QStringLiteral("%1 / %2 km").arg(vehicle.odometer).arg(*vehicle.serviceOdoLimit);
            alert.overdue = vehicle.odometer >= *vehicle.serviceOdoLimit;
            alerts.append(alert);
        }
    }
    return alerts;
}

QString FleetSummaryRules::bookingHorizon(const QDateTime &now)
{
    return FleetReading::dayText(now.toTimeZone(Clock::localZone()).addSecs(kBookingHorizonSeconds));
}

void FleetSummaryRules::appendBookingAlerts(QList<FleetAlert> &alerts, const QJsonArray &rows, const QDateTime &now)
{
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const JsonFieldReader in(row);
        const auto embedded = [&row](const char *column) {
            return FleetReading::embeddedText(row, kVehicles, QLatin1String(column)).value_or(QString());
        };
        const QString registration = embedded("registration");
        QStringList parts;
        // Empty parts are skipped so that the join leaves no stray space: no make and the model
        // "Van" give "Van", not " Van".
        for (const QString &part : {embedded("make"), embedded("model")}) {
            if (!part.isEmpty())
                parts.append(part);
        }
        const QString scheduledText = FleetReading::textForm(row.value(QStringLiteral("scheduled_date"))).value_or(QString());
        const std::optional<QDateTime> scheduled = FleetReading::lenientDate(scheduledText);
        // A row without a readable date is dropped whole. For the others the alert shows the
        // stored text, and the parsed value only decides overdue.
        if (!scheduled)
            continue;
        const QString vehicleId = in.text(QStringLiteral("vehicle_id"));
        const QString type = in.text(QStringLiteral("maintenance_type"));
        // A service date alert already asks for this visit.
        const bool serviceKind = type == QLatin1String("service") || type == QLatin1String("oil_change");
        // The search also runs over bookings appended by earlier rows, but their kind is
        // MaintenanceBooking, so two bookings of one vehicle do not suppress each other.
        const bool covered = std::any_of(alerts.cbegin(), alerts.cend(), [&vehicleId](const FleetAlert &alert) {
            return alert.vehicleId == vehicleId && alert.kind == FleetAlertKind::ServiceDue;
        });
        if (serviceKind && covered)
            continue;
        FleetAlert alert;
        alert.kind = FleetAlertKind::MaintenanceBooking;
        alert.vehicle = registration;
        alert.vehicleDesc = parts.join(QLatin1Char(' '));
        alert.vehicleId = vehicleId;
        alert.date = scheduledText;
        alert.overdue = *scheduled < now;
        alert.maintenanceType = type;
        alert.maintenanceDesc = in.text(QStringLiteral("description"));
        alert.maintenanceId = in.text(QStringLiteral("id"));
        alerts.append(alert);
    }
}

QDateTime FleetSummaryRules::monthStart(const QDateTime &now)
{
    // The zone comes first, as it can change the month: 23:00 UTC on 31 January is already 1
    // February two hours further east.
    const QDate today = now.toTimeZone(Clock::localZone()).date();
    return QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0), Clock::localZone());
}

// Adds to the list and total that summary already holds without resetting them, so a second call
// on the same summary counts both sets of rows.
void FleetSummaryRules::readRecentFuel(FleetDashboardSummary &summary, const QJsonArray &rows)
{
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const JsonFieldReader in(row);
        FleetFuelEntry entry;
        entry.id = in.text(QStringLiteral("id"));
        entry.vehicleId = in.text(QStringLiteral("vehicle_id"));
        entry.vehicleRegistration = FleetReading::embeddedText(row, kVehicles, QStringLiteral("registration"));
        entry.filledAt = in.text(QStringLiteral("filled_at"));
        entry.litres = in.real(QStringLiteral("litres"), 0);
        entry.totalCost = in.real(QStringLiteral("total_cost"), 0);
        entry.fuelType = in.optionalText(QStringLiteral("fuel_type"));
        entry.stationName = in.optionalText(QStringLiteral("station_name"));
        // Total and list change only after every field of the row was read, so a row that throws
        // is in neither.
        summary.allTimeFuelTotal += entry.totalCost;
        summary.recentFuelLogs.append(entry);
    }
}

// An empty array gives 0. The sum is local, so a row that throws loses the partial result, unlike
// in readRecentFuel.
double FleetSummaryRules::costSum(const QJsonArray &rows)
{
    double sum = 0.0;
    for (const QJsonValue &row : rows)
        sum += JsonFieldReader(row.toObject()).real(QStringLiteral("total_cost"), 0);
    return sum;
}

} // namespace kestrel
