/*
 * Matches a path against the route tree by a depth-first search that backtracks. One state holds
 * the path's segments and the match being built; each route adds itself and its parameters, and
 * takes them back when nothing below it fits. The resulting chain points into the given routes, so
 * these must outlive the match and stay where they are.
 */
#include "platform/router/route_matcher.h"

#include "platform/router/route.h"

#include <QStringList>
#include <QUrl>

namespace kestrel::router {

namespace {

struct Walk {
    QStringList segments;
    RouteMatch match;
};

// Consumes the route's pattern from `at`; false when the segments there do not fit it.
bool consume(const Route &route, const QStringList &segments, qsizetype &at, QMap<QString, QString> &params)
{
    const QStringList &pattern = route.segments();
    if (at + pattern.size() > segments.size())
        return false;
    // Parameters are gathered aside so that a route failing on a later segment leaves `params` and
    // `at` untouched.
    QMap<QString, QString> captured;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &expected = pattern[i];
        const QString &actual = segments[at + i];
        if (expected.startsWith(QLatin1Char(':')))
            captured.insert(expected.mid(1), QUrl::fromPercentEncoding(actual.toUtf8()));
        else if (expected != actual)
            return false;
    }
    at += pattern.size();
    for (auto it = captured.cbegin(); it != captured.cend(); ++it)
        params.insert(it.key(), it.value());
    return true;
}

// `parentEnd` is the number of segments used up to the nearest path route above. A shell passes it
// on unchanged, along with `at`.
bool walk(const std::vector<Route> &routes, Walk &state, qsizetype at, qsizetype parentEnd)
{
    for (const Route &route : routes) {
        const auto chainSize = state.match.chain.size();
        const auto params = state.match.pathParameters;
        qsizetype next = at;
        state.match.chain.push_back(&route);
        if (route.isShell()) {
            if (walk(route.children(), state, at, parentEnd))
                return true;
        } else if (consume(route, state.segments, next, state.match.pathParameters)) {
            // A route without a builder cannot end the match, but its children may. For
            // "/clients/42/edit" under a "/clients" parent, `parentEnd` is 1 and the parent path
            // becomes "/clients".
            if (next == state.segments.size() && route.builder()) {
                state.match.parentPath = parentEnd > 0
                    ? QLatin1Char('/') + state.segments.mid(0, parentEnd).join(QLatin1Char('/'))
                    : QString();
                return true;
            }
            if (walk(route.children(), state, next, next))
                return true;
        }
        // Undoes this route before its next sibling is tried.
        state.match.chain.resize(chainSize);
        state.match.pathParameters = params;
    }
    return false;
}

} // namespace

std::optional<RouteMatch> RouteMatcher::match(const std::vector<Route> &routes, const QString &path)
{
    Walk state;
    state.segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!walk(routes, state, 0, 0))
        return std::nullopt;
    return std::move(state.match);
}

} // namespace kestrel::router
