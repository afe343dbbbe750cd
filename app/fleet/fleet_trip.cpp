/*
 * Builds a FleetTrip from one JSON row and tells whether the trip is still running. Ids, start and
 * creation time are read as required values, while most other columns become optionals that may
 * stay empty. Whether a trip is active depends on its status alone, so an end time does not by
 * itself end it.
 */
#include "app/fleet/fleet_trip.h"

#include "app/core/json_field_reader.h"
#include "app/fleet/fleet_reading.h"
#include "app/fleet/fleet_status.h"

namespace kestrel {

bool FleetTrip::isActive() const
{
    return status == FleetStatus::kTripInProgress;
}

FleetTrip FleetTrip::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    FleetTrip t;
    t.id = in.requiredText(QStringLiteral("id"));
    t.companyId = in.requiredText(QStringLiteral("company_id"));
    t.vehicleId = in.requiredText(QStringLiteral("vehicle_id"));
    t.driverId = in.optionalText(QStringLiteral("driver_id"));
    t.driverName = in.optionalText(QStringLiteral("driver_name"));
    t.startedAt = in.requiredTimestamp(QStringLiteral("started_at"));
    // The start has to be there, but a running trip has no end yet, so this goes through the
    // lenient reader and may stay empty.
    t.endedAt = FleetReading::lenientDate(row.value(QStringLiteral("ended_at")));
    t.startOdometer = FleetReading::optionalInteger(in, QStringLiteral("start_odometer"));
    t.endOdometer = FleetReading::optionalInteger(in, QStringLiteral("end_odometer"));
    t.distanceKm = FleetReading::optionalReal(in, QStringLiteral("distance_km"));
    t.startLocation = in.optionalText(QStringLiteral("start_location"));
    t.endLocation = in.optionalText(QStringLiteral("end_location"));
    t.startLat = FleetReading::optionalReal(in, QStringLiteral("start_lat"));
    t.startLng = FleetReading::optionalReal(in, QStringLiteral("start_lng"));
    t.endLat = FleetReading::optionalReal(in, QStringLiteral("end_lat"));
    t.endLng = FleetReading::optionalReal(in, QStringLiteral("end_lng"));
    t.purpose = in.optionalText(QStringLiteral("purpose"));
    t.fuelUsedLitres = FleetReading::optionalReal(in, QStringLiteral("fuel_used_litres"));
    t.notes = in.optionalText(QStringLiteral("notes"));
    // A row without a status counts as in progress, the same as the field's default, and isActive
    // is then true.
    t.status = in.text(QStringLiteral("status"), FleetStatus::kTripInProgress);
    t.createdAt = in.requiredTimestamp(QStringLiteral("created_at"));
    t.vehicleRegistration = FleetReading::embeddedText(row, QStringLiteral("vehicles"), QStringLiteral("registration"));
    return t;
}

} // namespace kestrel
