/*
 * Turns a vehicle row into a Vehicle and back, and derives the alert flag and the display name
 * from its fields. Reading and writing are not mirror images: fromRow() also takes the id, the
 * timestamps and the driver's name from the embedded team member, which toRow() leaves out. A new
 * writable column has to be added to both, under the same key.
 */
#include "app/fleet/vehicle.h"

#include "app/core/clock.h"
#include "app/core/json_field_reader.h"
#include "app/fleet/fleet_reading.h"
#include "app/fleet/fleet_summary.h"

#include <QStringList>

namespace kestrel {

bool Vehicle::hasAlert() const
{
    // The clock is read once, so the three dates are measured against the same limit.
    const QDateTime limit = Clock::now().addSecs(FleetSummaryRules::kExpiryWindowSeconds);
    // There is no lower bound, so a date long past raises the alert just like one coming up; an
    // unset date never does.
    const auto near = [&limit](const std::optional<QDateTime> &date) { return date && *date < limit; };
    return near(licenseExpiry) || near(insuranceExpiry) || near(nextServiceDue) ||
           (serviceOdoLimit && odometer >= *serviceOdoLimit);
}

QString Vehicle::displayName() const
{
    // The registration always comes first, even if empty. "AB 12" with an empty make and the model
    // "Van" gives "AB 12 — Van", without a doubled separator.
    QStringList parts{registration};
    if (make && !make->isEmpty())
        parts.append(*make);
    if (model && !model->isEmpty())
        parts.append(*model);
    return parts.join(QStringLiteral(" — "));
}

Vehicle Vehicle::fromRow(const QJsonObject &row)
{
    // A required read that throws leaves through this method while the vehicle is still a local,
    // so callers never receive a half-filled one.
    const JsonFieldReader in(row);
    Vehicle v;
    v.id = in.requiredText(QStringLiteral("id"));
    v.companyId = in.requiredText(QStringLiteral("company_id"));
    v.registration = in.requiredText(QStringLiteral("registration"));
    v.make = in.optionalText(QStringLiteral("make"));
    v.model = in.optionalText(QStringLiteral("model"));
    v.vehicleType = in.optionalText(QStringLiteral("vehicle_type"));
    v.odometer = in.truncatedInteger(QStringLiteral("odometer"), 0);
    v.lastServiceDate = FleetReading::lenientDate(row.value(QStringLiteral("last_service_date")));
    const QJsonValue metadata = row.value(QStringLiteral("metadata"));
    // A null, array or text value leaves metadata unset, and toRow() then omits the column instead
    // of replacing what is stored.
    if (metadata.isObject())
        v.metadata = metadata.toObject();
    v.assignedDriverId = in.optionalText(QStringLiteral("assigned_driver_id"));
    v.assignedDriverName = FleetReading::embeddedText(row, QStringLiteral("team_members"), QStringLiteral("full_name"));
    v.status = in.text(QStringLiteral("status"), QStringLiteral("active"));
    v.licenseExpiry = FleetReading::lenientDate(row.value(QStringLiteral("license_expiry")));
    v.insuranceExpiry = FleetReading::lenientDate(row.value(QStringLiteral("insurance_expiry")));
    v.nextServiceDue = FleetReading::lenientDate(row.value(QStringLiteral("next_service_due")));
    v.vin = in.optionalText(QStringLiteral("vin"));
    v.color = in.optionalText(QStringLiteral("color"));
    v.year = FleetReading::optionalInteger(in, QStringLiteral("year"));
    v.fuelType = in.optionalText(QStringLiteral("fuel_type"));
    v.tankCapacityLitres = FleetReading::optionalReal(in, QStringLiteral("tank_capacity_litres"));
    v.serviceOdoLimit = FleetReading::optionalInteger(in, QStringLiteral("service_odo_limit"));
    v.createdAt = in.requiredTimestamp(QStringLiteral("created_at"));
    v.updatedAt = FleetReading::lenientDate(row.value(QStringLiteral("updated_at")));
    return v;
}

QJsonObject Vehicle::toRow() const
{
    QJsonObject row;
    // Presence decides, not content: a set but empty text is still written, which is how a text
    // column can be emptied.
    const auto putText = [&row](const char *key, const std::optional<QString> &value) {
        if (value)
            row.insert(QLatin1String(key), *value);
    };
    // Dates go out through dayText() rather than as the QDateTime itself, so these columns share
    // one text form.
    const auto putDate = [&row](const char *key, const std::optional<QDateTime> &value) {
        if (value)
            row.insert(QLatin1String(key), FleetReading::dayText(*value));
    };
    row.insert(QStringLiteral("company_id"), companyId);
    row.insert(QStringLiteral("registration"), registration);
    putText("make", make);
    putText("model", model);
    putText("vehicle_type", vehicleType);
    row.insert(QStringLiteral("odometer"), odometer);
    putDate("last_service_date", lastServiceDate);
    if (metadata)
        row.insert(QStringLiteral("metadata"), *metadata);
    putText("assigned_driver_id", assignedDriverId);
    row.insert(QStringLiteral("status"), status);
    putDate("license_expiry", licenseExpiry);
    putDate("insurance_expiry", insuranceExpiry);
    putDate("next_service_due", nextServiceDue);
    putText("vin", vin);
    putText("color", color);
    if (year)
        row.insert(QStringLiteral("year"), *year);
    putText("fuel_type", fuelType);
    // Tests whether the optional is set, not its number, so a capacity of 0 is written too; the
    // same holds for year and the service limit.
    if (tankCapacityLitres)
        row.insert(QStringLiteral("tank_capacity_litres"), *tankCapacityLitres);
    if (serviceOdoLimit)
        row.insert(QStringLiteral("service_odo_limit"), *serviceOdoLimit);
    return row;
}

} // namespace kestrel
