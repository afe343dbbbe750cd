#pragma once

#include "app/fleet/maintenance_record.h"
#include "app/ui/kt_card.h"

#include <QColor>
#include <QStringList>

#include <functional>

class QMenu;

namespace kestrel {

struct MaintenanceCardActions {
    std::function<void()> onStatus;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
    // Delete on the focused card; the menu's action when none.
    std::function<void()> onDeleteKey;
};

// One maintenance record: description, type and vendor, and its badges. A click (or Enter) opens its
// status; the menu (right-click or the ⋮ button) reaches status, edit and delete; Delete on the
// focused card deletes too.
class MaintenanceCard : public KTCard {
    Q_OBJECT
public:
    MaintenanceCard(MaintenanceRecord record, MaintenanceCardActions actions, QWidget *parent = nullptr);

    const MaintenanceRecord &record() const { return m_record; }
    // Overdue and still open: the card's date shows red.
    bool overdue() const;
    // The texts of the badges, in order: status, cost, scheduled date, odometer.
    QStringList badgeTexts() const { return m_badges; }
    QMenu *openMenu(const QPoint &globalPos);

    // The status colour of the cards and the status sheet.
    static QColor statusColour(const QString &status);
    static QString statusIcon(const QString &status);

protected:
    CardLook look() const override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MaintenanceRecord m_record;
    MaintenanceCardActions m_actions;
    QStringList m_badges;
};

} // namespace kestrel
