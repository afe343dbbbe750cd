/*
 * Splits a location into path and query and looks parameters up by name. Path parameters stay
 * empty after the split, since they are known only once a route has matched.
 */
#include "platform/router/route_state.h"

namespace kestrel::router {

QString RouteState::pathParameter(const QString &name) const
{
    return pathParameters.value(name);
}

std::optional<QString> RouteState::queryParameter(const QString &name) const
{
    // A parameter present without a value gives an empty string, not none, so the fallback applies
    // only when it is absent.
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QString RouteState::queryParameter(const QString &name, const QString &fallback) const
{
    return queryParameter(name).value_or(fallback);
}

RouteState RouteState::fromLocation(const QString &location, QVariant extra)
{
    RouteState state;
    state.location = location;
    const qsizetype mark = location.indexOf(QLatin1Char('?'));
    state.path = mark < 0 ? location : location.left(mark);
    if (mark >= 0)
        state.query = QUrlQuery(location.mid(mark + 1));
    state.extra = std::move(extra);
    return state;
}

} // namespace kestrel::router
