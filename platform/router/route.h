#pragma once

#include "platform/router/route_state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

namespace kestrel::router {

// One entry of a route table. A path route matches its pattern ("/clients", ":clientId/edit";
// relative under a parent) and builds its screen; a shell route matches nothing itself and wraps
// the screen of whichever child matched in its frame. Builders return the new screen (a widget in
// the app); the router never looks inside it.
class Route {
public:
    using Builder = std::function<QObject *(const RouteState &state)>;
    using ShellBuilder = std::function<QObject *(const RouteState &state, QObject *child)>;

    static Route path(QString pattern, Builder builder, std::vector<Route> children = {});
    static Route shell(ShellBuilder builder, std::vector<Route> children);

    bool isShell() const { return static_cast<bool>(m_shellBuilder); }
    const QString &pattern() const { return m_pattern; }
    // The pattern's segments, without empty ones: "driver/:driverId/trips" gives three.
    const QStringList &segments() const { return m_segments; }
    const Builder &builder() const { return m_builder; }
    const ShellBuilder &shellBuilder() const { return m_shellBuilder; }
    const std::vector<Route> &children() const { return m_children; }

private:
    Route() = default;

    QString m_pattern;
    QStringList m_segments;
    Builder m_builder;
    ShellBuilder m_shellBuilder;
    std::vector<Route> m_children;
};

} // namespace kestrel::router
