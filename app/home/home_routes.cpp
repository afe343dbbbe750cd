#include "app/home/home_routes.h"

namespace kestrel {

using router::Route;
using router::RouteState;

std::vector<router::Route> homeRoutes()
{
    return {};
}

std::vector<router::Route> homePublicRoutes()
{
    return {};
}

} // namespace kestrel
