#pragma once

#include <QMap>
#include <QString>
#include <QUrlQuery>
#include <QVariant>

#include <optional>

namespace kestrel::router {

// What a route's builder is given: the whole location, its path parameters, its query and any extra
// data the navigation carried.
struct RouteState {
    QString location;
    QString path;
    QMap<QString, QString> pathParameters;
    QUrlQuery query;
    QVariant extra;

    // A path parameter of the matched route; empty when the route has no such parameter.
    QString pathParameter(const QString &name) const;
    // A query parameter, decoded; none when the query lacks it.
    std::optional<QString> queryParameter(const QString &name) const;
    QString queryParameter(const QString &name, const QString &fallback) const;

    // Splits a location text into its path and its query.
    static RouteState fromLocation(const QString &location, QVariant extra = {});
};

} // namespace kestrel::router
