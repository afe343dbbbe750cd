#pragma once

#include <QMap>
#include <QString>

#include <vector>

namespace kestrel::router {

class Route;

// The routes a path went through, outermost first: shells and path routes, the screen's route last.
struct RouteMatch {
    std::vector<const Route *> chain;
    QMap<QString, QString> pathParameters;
    // The location of the nearest path route above the screen's route ("/clients" for
    // "/clients/42/edit"); empty when the screen's route is top-level.
    QString parentPath;

    const Route &leaf() const { return *chain.back(); }
};

} // namespace kestrel::router
