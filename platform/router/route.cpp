/*
 * Builds the two kinds of route. A shell gets no pattern or segments and is told apart by its
 * shell builder alone, so an empty one would make it count as a path route.
 */
#include "platform/router/route.h"

namespace kestrel::router {

Route Route::path(QString pattern, Builder builder, std::vector<Route> children)
{
    Route route;
    // The split has to read the pattern before the next line moves it away.
    route.m_segments = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    route.m_pattern = std::move(pattern);
    route.m_builder = std::move(builder);
    route.m_children = std::move(children);
    return route;
}

Route Route::shell(ShellBuilder builder, std::vector<Route> children)
{
    Route route;
    route.m_shellBuilder = std::move(builder);
    route.m_children = std::move(children);
    return route;
}

} // namespace kestrel::router
