#pragma once

// The requests the fleet dashboard's summary sends after the company lookup, built the way the
// service builds them, for the benches that time the raw fetch beside the service and the screen.

#include "app/core/clock.h"
#include "app/fleet/fleet_summary.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

#include <vector>

namespace kestrel::bench {

inline std::vector<supabase::HttpCall> fleetSummaryCalls(supabase::SupabaseClient &client, const QString &companyId)
{
    const QString company = QStringLiteral("company_id");
    const QDateTime now = Clock::now();
    const QJsonArray near{QStringLiteral("booking"), QStringLiteral("pending"), QStringLiteral("in_service")};
    return {
        client.from("vehicles").select("*, team_members(full_name)").eq(company, companyId)
            .order("registration", false, false).httpCall(),
        client.from("fleet_maintenance")
            .select("id, vehicle_id, maintenance_type, description, scheduled_date, status, vehicles(registration, make, model)")
            .eq(company, companyId).in_("status", near).not_("scheduled_date", "is", QJsonValue::Null)
            .lte("scheduled_date", FleetSummaryRules::bookingHorizon(now)).order("scheduled_date", false, false).httpCall(),
        client.from("fleet_trips").select("id").eq(company, companyId).eq("status", "in_progress").httpCall(),
        client.from("fleet_fuel_logs")
            .select("id, vehicle_id, filled_at, litres, total_cost, fuel_type, station_name, vehicles(registration)")
            .eq(company, companyId).order("filled_at", false, false).limit(30).httpCall(),
        client.from("fleet_fuel_logs").select("total_cost").eq(company, companyId)
            .gt("filled_at", FleetSummaryRules::monthStart(now).toString(Qt::ISODateWithMs)).httpCall(),
    };
}

} // namespace kestrel::bench
