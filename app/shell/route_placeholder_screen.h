#pragma once

#include "platform/router/route_state.h"

#include <QString>
#include <QWidget>

namespace kestrel {

// Stands in the route table for a screen that is not built yet: names the screen, the location and
// the arguments the route hands it.
class RoutePlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    RoutePlaceholderScreen(QString screenName, const router::RouteState &state, QWidget *parent = nullptr);

    const QString &screenName() const { return m_screenName; }
    const QString &location() const { return m_location; }

private:
    QString m_screenName;
    QString m_location;
};

} // namespace kestrel
