#pragma once

#include "app/ui/kt_card.h"

#include <QWidget>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;

namespace kestrel {

class KtIconButton;
class KTButton;

// What a vehicle card shows.
struct VehicleCardView {
    QString id;
    QString registration;
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> vehicleType;
    int odometer = 0;
    QString status = QStringLiteral("active");
    std::optional<QString> assignedDriverId;
    std::optional<QString> assignedDriverName;
    std::optional<int> serviceOdoLimit;
    bool hasAlert = false;
};

struct VehicleCardActions {
    std::function<void()> onTap;
    std::function<void()> onAssign;
    std::function<void()> onDelete;
};

// One vehicle of the dashboard: a click opens it, the Assign button and the menu (right-click or the
// ⋮ button) reach the driver dialog and the deletion; Delete on the focused card deletes too.
class VehicleCard : public KTCard {
    Q_OBJECT
public:
    VehicleCard(VehicleCardView view, VehicleCardActions actions, QWidget *parent = nullptr);

    const VehicleCardView &view() const { return m_view; }
    // The status colour: red for an alert, else by status.
    static QColor statusColour(const VehicleCardView &view);
    QString badgeText() const;
    QString vehicleLineText() const;
    QString driverText() const { return m_view.assignedDriverName.value_or(QString()); }
    // "13500 / 15000 km"; empty without a service bar.
    QString serviceBarText() const;
    QPushButton *assignButton() const { return m_assign; }
    KtIconButton *moreButton() const { return m_more; }
    // Opens the menu without blocking; the menu is a child named "vehicleMenu".
    QMenu *openMenu(const QPoint &globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The card's texts are painted rather than held in child labels: a fleet of hundreds stays quick
    // to open.
    QRectF contentRect() const;

    VehicleCardView m_view;
    VehicleCardActions m_actions;
    QPushButton *m_assign;
    KtIconButton *m_more;
};

// What an alert card shows.
struct AlertView {
    QString type;
    QString vehicle;
    QString vehicleDesc;
    QString vehicleId;
    QString date;
    bool overdue = false;
    std::optional<int> odometer;
    QString maintenanceType;
    QString maintenanceDesc;
    QString maintenanceId;
};

class FleetAlertCard : public QWidget {
    Q_OBJECT
public:
    FleetAlertCard(AlertView alert, std::function<void()> onAction, std::function<void()> onView,
                   QWidget *parent = nullptr);

    const AlertView &alert() const { return m_alert; }
    QString titleText() const;
    QString dueText() const;
    QString maintenanceText() const;
    QPushButton *actionButton() const { return m_action; }
    QPushButton *viewButton() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AlertView m_alert;
    QPushButton *m_action;
    QPushButton *m_view;
};

} // namespace kestrel
