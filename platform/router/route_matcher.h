#pragma once

#include "platform/router/route_match.h"

#include <QString>

#include <optional>
#include <vector>

namespace kestrel::router {

class Route;

// Finds the route of a path: routes are tried in table order, depth first, so a fixed segment
// listed before a parameter ("add" before ":clientId") wins. Empty segments are ignored, so
// "/support/" + "add" and "/support/add" match alike. Parameter values are percent-decoded.
class RouteMatcher {
public:
    static std::optional<RouteMatch> match(const std::vector<Route> &routes, const QString &path);
};

} // namespace kestrel::router
