/*
 * Builds the route tree for the fleet area: the dashboard at /fleet, with the other screens nested
 * beneath it, so their paths are relative and carry no leading slash. Each route holds a small
 * builder that creates a new screen when it is called, so making the table creates no widgets.
 */
#include "app/fleet/fleet_routes.h"

#include "app/fleet/companion_trips/fleet_trips_by_companion_screen.h"
#include "app/fleet/fleet_dashboard_screen.h"
#include "app/fleet/fleet_driver_trips_screen.h"
#include "app/fleet/fleet_report_screen.h"
#include "app/fleet/live_map/fleet_live_map_screen.h"
#include "app/fleet/vehicle_detail/vehicle_detail_screen.h"

namespace kestrel {

using router::Route;
using router::RouteState;

std::vector<router::Route> fleetRoutes()
{
    return {
        Route::path(QStringLiteral("/fleet"), [](const RouteState &) { return new FleetDashboardScreen; },
                    {Route::path(QStringLiteral("vehicle/:vehicleId"),
                                 [](const RouteState &state) {
                                     // The name read here must match the one after the colon in
                                     // the path: /fleet/vehicle/42 opens the screen with "42".
                                     return new FleetVehicleDetailScreen(state.pathParameter(QStringLiteral("vehicleId")));
                                 }),
                     Route::path(QStringLiteral("live-map"), [](const RouteState &) { return new FleetLiveMapScreen; }),
                     Route::path(QStringLiteral("driver/:driverId/trips"),
                                 [](const RouteState &state) {
                                     // The id comes from the path and the name from the query, so
                                     // /fleet/driver/7/trips?name=Ana passes "7" and "Ana", and a
                                     // link without a name passes "Driver".
                                     return new FleetDriverTripsScreen(
                                         state.pathParameter(QStringLiteral("driverId")),
                                         state.queryParameter(QStringLiteral("name"), QStringLiteral("Driver")));
                                 }),
                     Route::path(QStringLiteral("trips-by-companion"),
                                 [](const RouteState &) { return new FleetTripsByCompanionScreen; }),
                     Route::path(QStringLiteral("report-by-driver"),
                                 [](const RouteState &) { return new FleetReportByDriverScreen; })}),
    };
}

} // namespace kestrel
