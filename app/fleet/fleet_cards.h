#pragma once

#include "app/ui/kt_card.h"

#include <QFrame>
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
    KTButton *assignButton() const { return m_assign; }
    KtIconButton *moreButton() const { return m_more; }
    // Opens the menu without blocking; the menu is a child named "vehicleMenu".
    QMenu *openMenu(const QPoint &globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    VehicleCardView m_view;
    VehicleCardActions m_actions;
    KTButton *m_assign;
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

class FleetAlertCard : public QFrame {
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

private:
    AlertView m_alert;
    QLabel *m_title;
    QLabel *m_due;
    QLabel *m_maintenance = nullptr;
    QPushButton *m_action;
    QPushButton *m_view;
};

} // namespace kestrel
