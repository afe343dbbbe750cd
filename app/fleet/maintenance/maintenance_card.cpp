/*
 * Draws one maintenance record as a card and routes clicks, menu choices and the Delete key to the
 * callbacks it was given. The constructor builds the content once from the record, noting each
 * badge's text in m_badges as it goes, so a changed record needs a new card. overdue() is the
 * shared test behind the red date, the tooltip and the border that look() adds. The card changes
 * no data itself: status, edit and delete are left to whoever supplied the actions, and a callback
 * may be empty.
 */
#include "app/fleet/maintenance/maintenance_card.h"

#include "app/fleet/fleet_labels.h"
#include "app/fleet/fleet_status.h"
#include "app/fleet/maintenance_rules.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/card_painter.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QColor kGreen(0x38, 0x8e, 0x3c);
const QColor kBlue(0x19, 0x76, 0xd2);
const QColor kPurple(0x5e, 0x35, 0xb1);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kOrange(0xf5, 0x7c, 0x00);
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kBadgeGrey(0x75, 0x75, 0x75);

// Makes both kinds of badge: a chip has a heavier font and a 10% wash of its own colour, while a
// plain badge has a fully transparent background and narrower side padding.
QLabel *badge(const QString &text, const QColor &colour, bool chip, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(chip ? QStringLiteral("statusChip") : QStringLiteral("badge"));
    QFont font = AppTextStyles::inter(11, chip ? 600 : 500);
    label->setFont(font);
    QColor wash = colour;
    wash.setAlphaF(chip ? 0.1f : 0.0f);
    // HexArgb is needed for the wash, because the default colour name drops the alpha and the
    // background would turn solid.
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: %3;")
                             .arg(colour.name(), wash.name(QColor::HexArgb), chip ? QStringLiteral("2px 8px")
                                                                                   : QStringLiteral("2px 2px")));
    return label;
}

} // namespace

// A status not named here, such as a newly added one, falls through to orange; statusIcon pairs
// the same fallback with the clock-like "schedule" icon.
QColor MaintenanceCard::statusColour(const QString &status)
{
    if (status == u"completed")
        return kGreen;
    if (status == u"in_service")
        return kBlue;
    if (status == u"booking")
        return kPurple;
    if (status == u"cancelled")
        return kGrey;
    return kOrange;
}

QString MaintenanceCard::statusIcon(const QString &status)
{
    if (status == u"completed")
        return QStringLiteral("check_circle_outline");
    if (status == u"in_service")
        return QStringLiteral("build_circle");
    if (status == u"booking")
        return QStringLiteral("bookmark_border");
    if (status == u"cancelled")
        return QStringLiteral("cancel");
    return QStringLiteral("schedule");
}

// The base class is initialised before the members, so it reads the status and copies onStatus
// while both parameters are still intact. The moves into m_record and m_actions come afterwards,
// and the body must use the members, not the emptied parameters.
MaintenanceCard::MaintenanceCard(MaintenanceRecord record, MaintenanceCardActions actions, QWidget *parent)
    : KTCard(nullptr,
             {.accent = statusColour(record.status), .padding = QMargins(16, 12, 8, 12), .onTap = actions.onStatus,
              .radius = 12},
             parent)
    , m_record(std::move(record))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("maint_") + m_record.id);
    // Without a focus policy the card could not take keyboard focus, and keyPressEvent would never
    // see Delete.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_record.description);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(4);
    auto *title = new QLabel(m_record.description, this);
    title->setObjectName(QStringLiteral("description"));
    title->setFont(AppTextStyles::inter(14, 700));
    title->setWordWrap(true);
    middle->addWidget(title);
    QString line = maintenance_rules::words(m_record.maintenanceType);
    if (m_record.vendor && !m_record.vendor->isEmpty())
        line += QStringLiteral(" · ") + *m_record.vendor;
    auto *sub = new QLabel(line, this);
    sub->setObjectName(QStringLiteral("typeLine"));
    sub->setFont(AppTextStyles::inter(12));
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    middle->addWidget(sub);

    auto *badges = new QWidget(this);
    auto *flow = new FlowLayout(badges, 6);
    flow->setContentsMargins(0, 2, 0, 0);
    const QColor status = statusColour(m_record.status);
    // The text is appended first and the label reads it back through last(), which keeps
    // badgeTexts() in step with what is drawn.
    m_badges << maintenance_rules::words(m_record.status);
    flow->addWidget(badge(m_badges.last(), status, true, badges));
    // A cost of 0 counts as not entered and gets no badge.
    if (m_record.cost > 0) {
        m_badges << maintenance_rules::wholeRand(m_record.cost);
        flow->addWidget(badge(m_badges.last(), kBadgeGrey, false, badges));
    }
    if (m_record.scheduledDate) {
        m_badges << fleet_labels::dayMonthYear(m_record.scheduledDate->date());
        QLabel *date = badge(m_badges.last(), overdue() ? kRed : kBadgeGrey, false, badges);
        date->setObjectName(QStringLiteral("scheduledBadge"));
        flow->addWidget(date);
    }
    if (m_record.odometerAtService) {
        m_badges << QStringLiteral("%1 km").arg(*m_record.odometerAtService);
        flow->addWidget(badge(m_badges.last(), kBadgeGrey, false, badges));
    }
    middle->addWidget(badges);
    row->addLayout(middle, 1);

    auto *more = new KtIconButton(QStringLiteral("more_vert"), QStringLiteral("More actions"), this);
    more->setObjectName(QStringLiteral("moreButton"));
    // Opens the menu at the button's lower left corner, in the global coordinates that popup()
    // expects.
    connect(more, &QPushButton::clicked, this, [this, more] { openMenu(more->mapToGlobal(QPoint(0, more->height()))); });
    row->addWidget(more, 0, Qt::AlignTop);
    body()->addLayout(row);
    if (overdue())
        setToolTip(QStringLiteral("Overdue"));
}

// A completed record never counts as overdue here, whatever isOverdue() says about its date.
bool MaintenanceCard::overdue() const
{
    return m_record.isOverdue() && m_record.status != u"completed";
}

// Starts from the base look and replaces just the border, so the accent and other settings of
// KTCard still apply.
CardLook MaintenanceCard::look() const
{
    CardLook look = KTCard::look();
    if (overdue()) {
        look.border = QColor(0xef, 0x9a, 0x9a);
        look.borderWidth = 1.5;
    }
    return look;
}

// Shows the menu without blocking and returns it. The menu deletes itself on closing, so a caller
// must not keep the pointer beyond that; if the card goes first, the menu goes with it as its
// child.
QMenu *MaintenanceCard::openMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("maintenanceMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Wraps an action so that an empty callback makes the menu entry do nothing, where calling an
    // empty std::function would throw.
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    connect(menu->addAction(MaterialIcon::icon(QStringLiteral("swap_horiz"), AppColors::slate(), 18),
                            QStringLiteral("View / update status")),
            &QAction::triggered, this, run(m_actions.onStatus));
    connect(menu->addAction(MaterialIcon::icon(QStringLiteral("edit"), AppColors::slate(), 18), QStringLiteral("Edit record")),
            &QAction::triggered, this, run(m_actions.onEdit));
    menu->addSeparator();
    connect(menu->addAction(MaterialIcon::icon(QStringLiteral("delete"), kRed, 18), QStringLiteral("Delete")),
            &QAction::triggered, this, run(m_actions.onDelete));
    menu->popup(globalPos);
    return menu;
}

void MaintenanceCard::contextMenuEvent(QContextMenuEvent *event)
{
    openMenu(event->globalPos());
    // Accepting keeps the event from travelling on to the parent widget, which could open a second
    // menu.
    event->accept();
}

void MaintenanceCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        // onDeleteKey takes precedence over the menu's onDelete. With neither set, the key goes on
        // to KTCard like any other.
        const std::function<void()> &remove = m_actions.onDeleteKey ? m_actions.onDeleteKey : m_actions.onDelete;
        if (remove) {
            remove();
            return;
        }
    }
    KTCard::keyPressEvent(event);
}

} // namespace kestrel
