#include "app/fleet/fleet_routes.h"

#include "app/fleet/fleet_dashboard_screen.h"
#include "app/fleet/fleet_driver_trips_screen.h"
#include "app/fleet/fleet_report_screen.h"
#include "app/fleet/vehicle_detail/vehicle_detail_screen.h"
#include "app/shell/placeholder_route.h"

namespace kestrel {

using router::Route;
using router::RouteState;

std::vector<router::Route> fleetRoutes()
{
    return {
        Route::path(QStringLiteral("/fleet"), [](const RouteState &) { return new FleetDashboardScreen; },
                    {Route::path(QStringLiteral("vehicle/:vehicleId"),
                                 [](const RouteState &state) {
                                     return new FleetVehicleDetailScreen(state.pathParameter(QStringLiteral("vehicleId")));
                                 }),
                     placeholderRoute(QStringLiteral("live-map"), QStringLiteral("FleetLiveMapScreen")),
                     Route::path(QStringLiteral("driver/:driverId/trips"),
                                 [](const RouteState &state) {
                                     return new FleetDriverTripsScreen(
                                         state.pathParameter(QStringLiteral("driverId")),
                                         state.queryParameter(QStringLiteral("name"), QStringLiteral("Driver")));
                                 }),
                     placeholderRoute(QStringLiteral("trips-by-companion"), QStringLiteral("FleetTripsByCompanionScreen")),
                     Route::path(QStringLiteral("report-by-driver"),
                                 [](const RouteState &) { return new FleetReportByDriverScreen; })}),
    };
}

} // namespace kestrel
