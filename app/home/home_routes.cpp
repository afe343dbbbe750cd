#include "app/home/home_routes.h"

#include "app/home/dashboard/dashboard_screen.h"

namespace kestrel {

using router::Route;
using router::RouteState;

std::vector<router::Route> homeRoutes()
{
    return {
        Route::path(QStringLiteral("/dashboard"), [](const RouteState &) { return new DashboardScreen; }),
    };
}

std::vector<router::Route> homePublicRoutes()
{
    return {};
}

} // namespace kestrel
