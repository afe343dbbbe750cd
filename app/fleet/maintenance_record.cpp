/*
 * Builds a maintenance record from the JSON of a database row and judges from its stored status
 * text and scheduled date whether the work is late.
 */
#include "app/fleet/maintenance_record.h"

#include "app/core/clock.h"
#include "app/core/json_field_reader.h"
#include "app/fleet/fleet_reading.h"
#include "app/fleet/fleet_status.h"

namespace kestrel {

bool MaintenanceRecord::isOverdue() const
{
    // The status is kept as stored text, so the closed states are compared by their wire texts. A
    // status known to neither comparison still counts as overdue once its date has passed; a
    // record without a date never does.
    if (status == FleetStatus::wire(MaintenanceStatus::Completed) ||
        status == FleetStatus::wire(MaintenanceStatus::Cancelled) || !scheduledDate)
        return false;
    return *scheduledDate < Clock::now();
}

MaintenanceRecord MaintenanceRecord::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    MaintenanceRecord m;
    m.vehicleRegistration = FleetReading::embeddedText(row, QStringLiteral("vehicles"), QStringLiteral("registration"));
    m.id = in.requiredText(QStringLiteral("id"));
    m.companyId = in.requiredText(QStringLiteral("company_id"));
    m.vehicleId = in.requiredText(QStringLiteral("vehicle_id"));
    // The fallbacks here and for cost and status repeat the struct's member defaults; change them
    // together, or a record made in code and one read from a row would start out differently.
    m.maintenanceType = in.text(QStringLiteral("maintenance_type"), QStringLiteral("service"));
    m.description = in.text(QStringLiteral("description"));
    m.scheduledDate = FleetReading::lenientDate(row.value(QStringLiteral("scheduled_date")));
    m.completedDate = FleetReading::lenientDate(row.value(QStringLiteral("completed_date")));
    m.odometerAtService = FleetReading::optionalInteger(in, QStringLiteral("odometer_at_service"));
    m.cost = in.real(QStringLiteral("cost"), 0);
    m.vendor = in.optionalText(QStringLiteral("vendor"));
    m.invoiceRef = in.optionalText(QStringLiteral("invoice_ref"));
    m.status = in.text(QStringLiteral("status"), QStringLiteral("scheduled"));
    m.notes = in.optionalText(QStringLiteral("notes"));
    m.createdAt = in.requiredTimestamp(QStringLiteral("created_at"));
    return m;
}

} // namespace kestrel
