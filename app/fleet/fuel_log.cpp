/*
 * Builds a FuelLog from one JSON row, insisting on ids, timestamps and litres and leaving the
 * other columns as optionals that may stay empty.
 */
#include "app/fleet/fuel_log.h"

#include "app/core/json_field_reader.h"
#include "app/fleet/fleet_reading.h"

namespace kestrel {

FuelLog FuelLog::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    FuelLog f;
    f.vehicleRegistration = FleetReading::embeddedText(row, QStringLiteral("vehicles"), QStringLiteral("registration"));
    f.id = in.requiredText(QStringLiteral("id"));
    f.companyId = in.requiredText(QStringLiteral("company_id"));
    f.vehicleId = in.requiredText(QStringLiteral("vehicle_id"));
    f.driverId = in.optionalText(QStringLiteral("driver_id"));
    f.filledAt = in.requiredTimestamp(QStringLiteral("filled_at"));
    // Reading with a default of 0 would turn a missing amount into a fill of 0 litres, so presence
    // is checked first. The costs are optionals instead, which keeps an unknown cost apart from a
    // cost of 0.
    in.requirePresent(QStringLiteral("litres"));
    f.litres = in.real(QStringLiteral("litres"), 0);
    f.costPerLitre = FleetReading::optionalReal(in, QStringLiteral("cost_per_litre"));
    f.totalCost = FleetReading::optionalReal(in, QStringLiteral("total_cost"));
    f.odometerAtFill = FleetReading::optionalInteger(in, QStringLiteral("odometer_at_fill"));
    f.fuelType = in.optionalText(QStringLiteral("fuel_type"));
    f.stationName = in.optionalText(QStringLiteral("station_name"));
    f.receiptUrl = in.optionalText(QStringLiteral("receipt_url"));
    f.notes = in.optionalText(QStringLiteral("notes"));
    f.createdAt = in.requiredTimestamp(QStringLiteral("created_at"));
    return f;
}

} // namespace kestrel
