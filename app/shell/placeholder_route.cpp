/*
 * Wraps a screen name in a route whose builder makes a new placeholder each time; the name is
 * captured by value because the builder outlives this call.
 */
#include "app/shell/placeholder_route.h"

#include "app/shell/route_placeholder_screen.h"

namespace kestrel {

router::Route placeholderRoute(QString path, const QString &screenName, std::vector<router::Route> children)
{
    return router::Route::path(
        std::move(path),
        [screenName](const router::RouteState &state) { return new RoutePlaceholderScreen(screenName, state); },
        std::move(children));
}

} // namespace kestrel
