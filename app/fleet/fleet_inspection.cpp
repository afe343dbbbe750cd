/*
 * Reads a vehicle check from a JSON row and counts its failed items. checklistColumns() fixes the
 * order of the answers: fromRow() stores the answer for column n at index n of the checklist, and
 * failCount() then works on those answers alone.
 */
#include "app/fleet/fleet_inspection.h"

#include "app/core/json_field_reader.h"
#include "app/fleet/fleet_reading.h"

#include <algorithm>

namespace kestrel {

const QStringList &FleetInspection::checklistColumns()
{
    // Must hold exactly kChecklistSize names, because fromRow() asks for each index up to that
    // size.
    static const QStringList columns = {
        QStringLiteral("tyres_ok"),     QStringLiteral("brakes_ok"),     QStringLiteral("lights_ok"),
        QStringLiteral("oil_level_ok"), QStringLiteral("coolant_ok"),    QStringLiteral("windscreen_ok"),
        QStringLiteral("mirrors_ok"),   QStringLiteral("horn_ok"),       QStringLiteral("seatbelts_ok"),
        QStringLiteral("fire_extinguisher_ok"), QStringLiteral("first_aid_ok"), QStringLiteral("triangle_ok"),
    };
    return columns;
}

int FleetInspection::failCount() const
{
    // An unanswered item is not equal to a stored false, so true, false, none, false counts as 2.
    return int(std::count(checklist.begin(), checklist.end(), std::optional<bool>(false)));
}

FleetInspection FleetInspection::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    const auto flag = [&in](const QString &key) -> std::optional<bool> {
        // Null is caught before truth() gets its fallback of true, or an unanswered item would
        // turn into a pass.
        if (in.isNull(key))
            return std::nullopt;
        return in.truth(key, true);
    };
    FleetInspection i;
    i.id = in.requiredText(QStringLiteral("id"));
    i.companyId = in.requiredText(QStringLiteral("company_id"));
    i.vehicleId = in.requiredText(QStringLiteral("vehicle_id"));
    i.driverId = in.optionalText(QStringLiteral("driver_id"));
    i.inspectionType = in.text(QStringLiteral("inspection_type"), QStringLiteral("pre_trip"));
    i.inspectedAt = in.requiredTimestamp(QStringLiteral("inspected_at"));
    i.odometer = FleetReading::optionalInteger(in, QStringLiteral("odometer"));
    for (int item = 0; item < kChecklistSize; ++item)
        i.checklist.at(std::size_t(item)) = flag(checklistColumns().at(item));
    // The stored verdict is taken as it is, not worked out from failCount(), so the two can
    // differ.
    i.overallPassStored = flag(QStringLiteral("overall_pass"));
    i.defects = in.optionalText(QStringLiteral("defects"));
    i.notes = in.optionalText(QStringLiteral("notes"));
    i.signatureBase64 = in.optionalText(QStringLiteral("signature_base64"));
    i.createdAt = in.requiredTimestamp(QStringLiteral("created_at"));
    return i;
}

} // namespace kestrel
