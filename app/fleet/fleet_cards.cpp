#include "app/fleet/fleet_cards.h"

#include "app/fleet/fleet_labels.h"
#include "app/fleet/service_bar.h"
#include "app/ui/app_colors.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QColor kGreen(0x38, 0x8e, 0x3c);
const QColor kOrange(0xf5, 0x7c, 0x00);
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kGrey(0x75, 0x75, 0x75);

QString rgba(const QColor &colour, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

QLabel *iconLabel(const QString &icon, const QColor &colour, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(MaterialIcon::icon(icon, colour, side).pixmap(side, side));
    label->setFixedSize(side, side);
    return label;
}

QLabel *textLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// ---- VehicleCard

VehicleCard::VehicleCard(VehicleCardView view, VehicleCardActions actions, QWidget *parent)
    : KTCard(nullptr,
             {.accent = statusColour(view), .padding = QMargins(16, 14, 12, 14), .onTap = actions.onTap, .radius = 16},
             parent)
    , m_view(std::move(view))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("vehicleCard"));
    setFocusPolicy(Qt::StrongFocus);
    const QColor colour = statusColour(m_view);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *tile = iconLabel(QStringLiteral("directions_car"), colour, 26, this);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(rgba(colour, 0.1)));
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *registration = textLabel(m_view.registration, QStringLiteral("font-weight: 700; font-size: 15px;"), this);
    registration->setObjectName(QStringLiteral("registration"));
    names->addWidget(registration);
    const QString line = fleet_labels::vehicleLine(m_view.make, m_view.model, m_view.vehicleType);
    if (!line.isEmpty()) {
        auto *detail = textLabel(line, QStringLiteral("color: %1;").arg(AppColors::muted().name()), this);
        detail->setObjectName(QStringLiteral("vehicleLine"));
        names->addWidget(detail);
    }
    if (m_view.assignedDriverName) {
        auto *driver = new QHBoxLayout;
        driver->setSpacing(4);
        driver->addWidget(iconLabel(QStringLiteral("person"), AppColors::slate(), 14, this));
        auto *name = textLabel(*m_view.assignedDriverName, QStringLiteral("color: %1;").arg(AppColors::slate().name()), this);
        name->setObjectName(QStringLiteral("driverName"));
        driver->addWidget(name);
        driver->addStretch(1);
        names->addLayout(driver);
    }
    names->addStretch(1);
    row->addLayout(names, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    auto *odometer = textLabel(QStringLiteral("%1 km").arg(m_view.odometer), QStringLiteral("font-weight: 600;"), this);
    odometer->setObjectName(QStringLiteral("odometer"));
    right->addWidget(odometer, 0, Qt::AlignRight);
    auto *badge = textLabel(badgeText(),
                            QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; "
                                           "font-size: 11px; font-weight: 700;")
                                .arg(colour.name(), rgba(colour, m_view.hasAlert ? 0.12 : 0.1)),
                            this);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    right->addWidget(badge, 0, Qt::AlignRight);
    m_assign = new KTButton(m_view.assignedDriverId ? QStringLiteral("Reassign") : QStringLiteral("Assign"),
                            {.action = [this] {
                                 if (m_actions.onAssign)
                                     m_actions.onAssign();
                             },
                             .icon = QStringLiteral("person_add"),
                             .outlined = true},
                            this);
    m_assign->setObjectName(QStringLiteral("assignButton"));
    m_assign->setToolTip(QStringLiteral("Assign a driver"));
    right->addWidget(m_assign, 0, Qt::AlignRight);
    row->addLayout(right);

    m_more = new KtIconButton(QStringLiteral("more_vert"), QStringLiteral("More actions"), this);
    m_more->setObjectName(QStringLiteral("moreButton"));
    connect(m_more, &QPushButton::clicked, this,
            [this] { openMenu(m_more->mapToGlobal(QPoint(0, m_more->height()))); });
    row->addWidget(m_more, 0, Qt::AlignTop);
    body()->addLayout(row);

    if (const std::optional<ServiceBar> bar = ServiceBar::of(m_view.odometer, m_view.serviceOdoLimit)) {
        const QColor barColour = bar->level == ServiceBar::Level::Due    ? kRed
            : bar->level == ServiceBar::Level::Near                        ? kOrange
                                                                           : kGreen;
        auto *barRow = new QHBoxLayout;
        barRow->setSpacing(8);
        barRow->addWidget(iconLabel(QStringLiteral("speed"), barColour, 16, this));
        auto *progress = new QProgressBar(this);
        progress->setObjectName(QStringLiteral("serviceBar"));
        progress->setRange(0, 1000);
        progress->setValue(static_cast<int>(bar->ratio * 1000));
        progress->setTextVisible(false);
        progress->setFixedHeight(6);
        progress->setProperty("level", static_cast<int>(bar->level));
        progress->setStyleSheet(QStringLiteral("QProgressBar { background: #e0e0e0; border: none; border-radius: 3px; }"
                                               "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                                    .arg(barColour.name()));
        barRow->addWidget(progress, 1);
        auto *text = textLabel(QStringLiteral("%1 / %2 km").arg(m_view.odometer).arg(*m_view.serviceOdoLimit),
                               QStringLiteral("color: %1;%2").arg(barColour.name(),
                                                                  bar->bold ? QStringLiteral(" font-weight: 700;") : QString()),
                               this);
        text->setObjectName(QStringLiteral("serviceBarText"));
        barRow->addWidget(text);
        body()->addSpacing(6);
        body()->addLayout(barRow);
    }
}

QColor VehicleCard::statusColour(const VehicleCardView &view)
{
    if (view.hasAlert)
        return kRed;
    if (view.status == u"active")
        return kGreen;
    if (view.status == u"in_service")
        return kOrange;
    return kGrey;
}

QString VehicleCard::badgeText() const
{
    if (m_view.hasAlert)
        return QStringLiteral("ALERT");
    return QString(m_view.status).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

QMenu *VehicleCard::openMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(m_view.registration, this);
    menu->setObjectName(QStringLiteral("vehicleMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    QAction *title = menu->addSection(m_view.registration);
    title->setEnabled(false);
    connect(menu->addAction(MaterialIcon::icon(QStringLiteral("person_add"), AppColors::slate(), 18),
                            QStringLiteral("Assign driver")),
            &QAction::triggered, this, [this] {
                if (m_actions.onAssign)
                    m_actions.onAssign();
            });
    connect(menu->addAction(MaterialIcon::icon(QStringLiteral("delete"), kRed, 18), QStringLiteral("Delete vehicle")),
            &QAction::triggered, this, [this] {
                if (m_actions.onDelete)
                    m_actions.onDelete();
            });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Cancel"));
    menu->popup(globalPos);
    return menu;
}

void VehicleCard::contextMenuEvent(QContextMenuEvent *event)
{
    openMenu(event->globalPos());
    event->accept();
}

void VehicleCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && m_actions.onDelete) {
        m_actions.onDelete();
        return;
    }
    KTCard::keyPressEvent(event);
}

// ---- FleetAlertCard

FleetAlertCard::FleetAlertCard(AlertView alert, std::function<void()> onAction, std::function<void()> onView,
                               QWidget *parent)
    : QFrame(parent)
    , m_alert(std::move(alert))
{
    setObjectName(QStringLiteral("alertCard"));
    const bool overdue = m_alert.overdue;
    const QColor tone = overdue ? kRed : kOrange;
    const QColor amber(0xff, 0xb3, 0x00);
    setStyleSheet(QStringLiteral("QFrame#alertCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(overdue ? QStringLiteral("#ffebee") : QStringLiteral("#fff8e1"),
                           overdue ? rgba(kRed, 0.6) : rgba(amber, 0.7)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 8);
    layout->setSpacing(3);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(iconLabel(overdue ? QStringLiteral("error") : QStringLiteral("warning"), tone, 18, this));
    m_title = textLabel(titleText(), QStringLiteral("font-weight: 700;"), this);
    m_title->setObjectName(QStringLiteral("alertTitle"));
    m_title->setWordWrap(true);
    first->addWidget(m_title, 1);
    layout->addLayout(first);

    m_due = textLabel(dueText(), QStringLiteral("color: %1;").arg(overdue ? kRed.name() : QStringLiteral("#424242")), this);
    m_due->setObjectName(QStringLiteral("alertDue"));
    layout->addWidget(m_due);
    if (const QString maintenance = maintenanceText(); !maintenance.isEmpty()) {
        m_maintenance = textLabel(maintenance, QStringLiteral("color: %1;").arg(AppColors::muted().name()), this);
        m_maintenance->setObjectName(QStringLiteral("alertMaintenance"));
        layout->addWidget(m_maintenance);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_action = new QPushButton(MaterialIcon::icon(fleet_labels::alertActionIcon(m_alert.type), tone, 16),
                               fleet_labels::alertActionText(m_alert.type), this);
    m_action->setObjectName(QStringLiteral("alertAction"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; "
                                           "padding: 4px 10px; background: transparent; }"
                                           "QPushButton:hover { background: %2; }")
                                .arg(tone.name(), rgba(tone, 0.08)));
    connect(m_action, &QPushButton::clicked, this, [onAction] {
        if (onAction)
            onAction();
    });
    buttons->addWidget(m_action);
    m_view = new QPushButton(MaterialIcon::icon(QStringLiteral("directions_car"), kGrey, 16), QStringLiteral("View"), this);
    m_view->setObjectName(QStringLiteral("alertView"));
    m_view->setCursor(Qt::PointingHandCursor);
    m_view->setToolTip(QStringLiteral("Open the vehicle"));
    m_view->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; background: transparent; }"
                                         "QPushButton:hover { text-decoration: underline; }")
                              .arg(kGrey.name()));
    connect(m_view, &QPushButton::clicked, this, [onView] {
        if (onView)
            onView();
    });
    buttons->addWidget(m_view);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

QString FleetAlertCard::titleText() const
{
    return fleet_labels::alertTitle(m_alert.vehicle, m_alert.vehicleDesc) + QStringLiteral(" — ")
        + fleet_labels::alertLabel(m_alert.type);
}

QString FleetAlertCard::dueText() const
{
    return fleet_labels::alertDueLine(m_alert.date, m_alert.overdue, m_alert.odometer);
}

QString FleetAlertCard::maintenanceText() const
{
    return fleet_labels::alertMaintenanceLine(m_alert.maintenanceType, m_alert.maintenanceDesc);
}

} // namespace kestrel
