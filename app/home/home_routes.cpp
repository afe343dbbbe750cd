/*
 * Builds the home route table, where each visit that runs the "/settings" builder gets a newly
 * made SettingsScreen, whatever the route state.
 */
#include "app/home/home_routes.h"

#include "app/home/settings/settings_screen.h"

namespace kestrel {

using router::Route;
using router::RouteState;

std::vector<router::Route> homeRoutes()
{
    return {
        Route::path(QStringLiteral("/settings"), [](const RouteState &) { return new SettingsScreen; }),
    };
}

std::vector<router::Route> homePublicRoutes()
{
    return {};
}

} // namespace kestrel
