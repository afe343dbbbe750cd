#pragma once

#include "app/shell/screen_page.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

class QVBoxLayout;

namespace kestrel {

// One driver's 100 newest trips, each as a card with its route, vehicle, readings and times.
class FleetDriverTripsScreen : public ScreenPage {
    Q_OBJECT
public:
    FleetDriverTripsScreen(QString driverId, QString driverName, QWidget *parent = nullptr);

    // Silent on failure: the previous list stays.
    QCoro::Task<> load();
    QList<QWidget *> tripCards() const;

private:
    void rebuild();
    QWidget *tripCard(const QJsonObject &trip);

    QString m_driverId;
    QList<QJsonObject> m_trips;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
};

} // namespace kestrel
