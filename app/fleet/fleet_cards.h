#pragma once

#include "app/ui/kt_card.h"

#include <QWidget>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace kestrel {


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
    QString assignText() const;
    // Where the painted Assign and ⋮ buttons sit, in the card's coordinates.
    QRect assignRect() const;
    QRect moreRect() const;
    // Opens the menu without blocking; the menu is a child named "vehicleMenu".
    QMenu *openMenu(const QPoint &globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The whole card, its buttons included, is one painted widget: a fleet of hundreds stays quick
    // to open.
    QRectF contentRect() const;

    VehicleCardView m_view;
    VehicleCardActions m_actions;
    int m_hovered = 0; // 1: Assign, 2: ⋮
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
    QString actionText() const;
    // Where the painted action and View buttons sit.
    QRect actionRect() const;
    QRect viewRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    int buttonsTop() const;

    AlertView m_alert;
    std::function<void()> m_onAction;
    std::function<void()> m_onView;
};

} // namespace kestrel
