/*
 * Turns trip rows and vehicles into per-driver lists and writes the vehicle list out as CSV. Both
 * groupings make one pass over their input, with a hash from the group's key to its position in
 * the result list, so groups first stand in order of appearance. Trip totals are then sorted by
 * name right away, while the service report keeps that first order until inDisplayOrder is
 * applied. The CSV writer applies it itself, so it accepts a report in either order.
 */
#include "app/fleet/driver_report.h"

#include "app/core/clock.h"
#include "app/core/json_field_reader.h"
#include "app/fleet/fleet_reading.h"
#include "app/fleet/fleet_status.h"
#include "platform/csv/csv_writer.h"

#include <QHash>
#include <QJsonDocument>

#include <algorithm>

namespace kestrel {

namespace {

// Text form of a metadata value; maps and lists as compact JSON.
std::optional<QString> metadataText(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return FleetReading::textForm(value);
}

} // namespace

// Name and companion reference are taken from the row that opens a driver's group; later rows of
// that driver add to the sums without touching them.
QList<TripSummaryRow> DriverReports::summarizeTrips(const QJsonArray &rows)
{
    QList<TripSummaryRow> groups;
    // Holds positions, not pointers, because appending to groups may move its elements.
    QHash<QString, qsizetype> indexOf;
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const JsonFieldReader in(row);
        // Rows without a usable driver_id all land in one shared group.
        const QString key = FleetReading::textForm(row.value(QStringLiteral("driver_id"))).value_or(QStringLiteral("unassigned"));
        auto found = indexOf.constFind(key);
        if (found == indexOf.cend()) {
            // A null or absent team_members passes; the name then falls back to driver_name and
            // last to "Unknown".
            const QJsonValue member = row.value(QStringLiteral("team_members"));
            if (!member.isObject() && !member.isNull() && !member.isUndefined())
                throw JsonTypeError(QStringLiteral("team_members must be an object"));
            TripSummaryRow group;
            group.driverId = key;
            const std::optional<QString> memberName = FleetReading::embeddedText(row, QStringLiteral("team_members"), QStringLiteral("full_name"));
            group.driverName = memberName ? *memberName
                                          : FleetReading::textForm(row.value(QStringLiteral("driver_name")))
                                                .value_or(QStringLiteral("Unknown"));
            group.companionRef =
                FleetReading::embeddedText(row, QStringLiteral("team_members"), QStringLiteral("companion_ref")).value_or(QString());
            // The size is read before the append, so it is the index the new group is about to
            // get.
            found = indexOf.insert(key, groups.size());
            groups.append(group);
        }
        TripSummaryRow &group = groups[*found];
        group.tripCount += 1;
        group.totalDistanceKm += in.real(QStringLiteral("distance_km"), 0);
        group.totalFuelLitres += in.real(QStringLiteral("fuel_used_litres"), 0);
        if (FleetReading::textForm(row.value(QStringLiteral("status"))) == FleetStatus::kTripInProgress)
            group.activeTrips += 1;
        // Relies on rows arriving newest first: the first started_at found stays, and older rows
        // never replace it.
        if (!group.lastTripAt)
            group.lastTripAt = FleetReading::textForm(row.value(QStringLiteral("started_at")));
    }
    // Groups are keyed by id, so two drivers with the same name stay separate and, the sort being
    // stable, keep their order of appearance.
    std::stable_sort(groups.begin(), groups.end(), [](const TripSummaryRow &a, const TripSummaryRow &b) {
        return a.driverName.toLower() < b.driverName.toLower();
    });
    return groups;
}

QString DriverReports::driverNameOf(const Vehicle &vehicle)
{
    if (vehicle.assignedDriverName && !vehicle.assignedDriverName->trimmed().isEmpty())
        return vehicle.assignedDriverName->trimmed();
    const QJsonObject metadata = vehicle.metadata.value_or(QJsonObject());
    // Tried in this order, the first non-blank text winning, so a bare driver_id shows up when
    // none of the name keys has text.
    for (const char *key : {"driver_name", "driver", "assigned_driver", "driver_id"}) {
        const std::optional<QString> text = metadataText(metadata.value(QLatin1String(key)));
        if (text && !text->trimmed().isEmpty())
            return text->trimmed();
    }
    return kUnassigned;
}

// Groups by name, not by id: vehicles of two drivers with an identical name share a group, while
// "Ann" and "ann" make two.
DriverServiceReport DriverReports::serviceDatesByDriver(const QList<Vehicle> &vehicles)
{
    DriverServiceReport report;
    QHash<QString, qsizetype> indexOf;
    for (const Vehicle &vehicle : vehicles) {
        ServiceReportRow row;
        row.id = vehicle.id;
        row.registration = vehicle.registration;
        row.make = vehicle.make;
        row.model = vehicle.model;
        row.vehicleType = vehicle.vehicleType;
        if (vehicle.lastServiceDate)
            row.lastServiceDate = FleetReading::dayText(*vehicle.lastServiceDate);
        row.odometer = vehicle.odometer;
        const QString name = driverNameOf(vehicle);
        auto found = indexOf.constFind(name);
        if (found == indexOf.cend()) {
            found = indexOf.insert(name, report.size());
            report.append(DriverServiceGroup{name, {}});
        }
        report[*found].rows.append(row);
    }
    for (DriverServiceGroup &group : report) {
        // Day texts in yyyy-MM-dd form sort as dates when compared as strings. Two undated rows
        // count as equal and keep their order: 2024-03-01, none, 2024-05-10 becomes 2024-05-10,
        // 2024-03-01, none.
        std::stable_sort(group.rows.begin(), group.rows.end(), [](const ServiceReportRow &a, const ServiceReportRow &b) {
            if (a.lastServiceDate && b.lastServiceDate)
                return *a.lastServiceDate > *b.lastServiceDate;
            return a.lastServiceDate.has_value() && !b.lastServiceDate.has_value();
        });
    }
    return report;
}

DriverServiceReport DriverReports::inDisplayOrder(DriverServiceReport report)
{
    std::stable_sort(report.begin(), report.end(), [](const DriverServiceGroup &a, const DriverServiceGroup &b) {
        const bool aLast = a.driverName == kUnassigned;
        const bool bLast = b.driverName == kUnassigned;
        // When just one side is "Unassigned", a goes first exactly if b is that one. Other names
        // compare by character code, so "Zoe" comes before "bob".
        if (aLast != bLast)
            return bLast;
        return a.driverName < b.driverName;
    });
    return report;
}

QByteArray DriverReports::csv(const DriverServiceReport &report)
{
    kestrel::csv::CsvWriter writer;
    writer.addRow({"Driver", "Registration", "Make", "Model", "Type", "LastServiceDate", "Odometer"});
    for (const DriverServiceGroup &group : inDisplayOrder(report)) {
        for (const ServiceReportRow &row : group.rows) {
            // Missing make, model, type or date becomes an empty cell, which keeps the columns
            // aligned with the header.
            writer.addRow({group.driverName, row.registration, row.make.value_or(QString()),
                           row.model.value_or(QString()), row.vehicleType.value_or(QString()),
                           row.lastServiceDate.value_or(QString()), kestrel::csv::CsvCell::number(qint64(row.odometer))});
        }
    }
    return writer.bytes();
}

// The zone conversion comes before formatting, so the date can differ from the UTC one: 22:30 UTC
// in a zone two hours ahead gives 0030 of the next day. Two moments within the same minute give
// the same name.
QString DriverReports::csvFileName(const QDateTime &moment)
{
    return QStringLiteral("fleet_report_by_driver_%1.csv")
        .arg(moment.toTimeZone(Clock::localZone()).toString(QStringLiteral("yyyyMMdd_HHmm")));
}

} // namespace kestrel
