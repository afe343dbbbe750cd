/*
 * Turns one JSON row into a FleetIncident. fromRow() reads plain fields through a JsonFieldReader
 * over the row and hands nullable numbers to FleetReading, so a missing number stays none. The
 * photo list is read from the row directly, since each element needs its own conversion to text.
 */
#include "app/fleet/fleet_incident.h"

#include "app/core/json_field_reader.h"
#include "app/fleet/fleet_reading.h"

#include <QJsonArray>

namespace kestrel {

FleetIncident FleetIncident::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    FleetIncident i;
    const QJsonValue photos = row.value(QStringLiteral("photos"));
    // Anything but an array leaves the list empty. An element without a text form becomes the word
    // null, which keeps the positions: ["a.jpg", null, 7] gives a.jpg, null and 7.
    if (photos.isArray()) {
        for (const QJsonValue &photo : photos.toArray())
            i.photos.append(FleetReading::textForm(photo).value_or(QStringLiteral("null")));
    }
    i.id = in.requiredText(QStringLiteral("id"));
    i.companyId = in.requiredText(QStringLiteral("company_id"));
    i.vehicleId = in.requiredText(QStringLiteral("vehicle_id"));
    i.driverId = in.optionalText(QStringLiteral("driver_id"));
    i.incidentType = in.text(QStringLiteral("incident_type"), QStringLiteral("accident"));
    i.occurredAt = in.requiredTimestamp(QStringLiteral("occurred_at"));
    i.location = in.optionalText(QStringLiteral("location"));
    // 0 is a real coordinate, so a missing one must not be read as 0.
    i.lat = FleetReading::optionalReal(in, QStringLiteral("lat"));
    i.lng = FleetReading::optionalReal(in, QStringLiteral("lng"));
    i.description = in.optionalText(QStringLiteral("description"));
    i.damageDescription = in.optionalText(QStringLiteral("damage_description"));
    i.estimatedCost = FleetReading::optionalReal(in, QStringLiteral("estimated_cost"));
    i.actualCost = FleetReading::optionalReal(in, QStringLiteral("actual_cost"));
    i.insuranceClaimRef = in.optionalText(QStringLiteral("insurance_claim_ref"));
    i.policeCaseNumber = in.optionalText(QStringLiteral("police_case_number"));
    i.status = in.optionalText(QStringLiteral("status"));
    i.notes = in.optionalText(QStringLiteral("notes"));
    i.createdAt = in.requiredTimestamp(QStringLiteral("created_at"));
    return i;
}

} // namespace kestrel
