#include "app/fleet/fleet_cards.h"

#include "app/fleet/fleet_labels.h"
#include "app/fleet/service_bar.h"
#include "app/ui/app_colors.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QColor kGreen(0x38, 0x8e, 0x3c);
const QColor kOrange(0xf5, 0x7c, 0x00);
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kGrey(0x75, 0x75, 0x75);

} // namespace

// ---- VehicleCard

namespace {

constexpr int kTile = 44;
constexpr int kBarRoom = 26;

QFont sizedFont(int pixelSize, int weight)
{
    QFont chosen = QApplication::font();
    chosen.setPixelSize(pixelSize);
    chosen.setWeight(static_cast<QFont::Weight>(weight));
    return chosen;
}

// One pixmap per icon, colour and size for the whole fleet.
QPixmap cachedIcon(const QString &name, const QColor &colour, int side)
{
    static QHash<QString, QPixmap> cache;
    const QString key = name + QLatin1Char('/') + colour.name(QColor::HexArgb) + QLatin1Char('/') + QString::number(side);
    auto found = cache.constFind(key);
    if (found == cache.constEnd())
        found = cache.insert(key, MaterialIcon::icon(name, colour, side).pixmap(side, side));
    return *found;
}

// A tinted pill holding a short caption; its width.
qreal paintPill(QPainter &painter, const QPointF &topRight, const QString &text, const QColor &colour, double alpha)
{
    const QFont pillFont = sizedFont(11, 700);
    const QFontMetricsF metrics(pillFont);
    const QRectF box(topRight.x() - metrics.horizontalAdvance(text) - 16, topRight.y(), metrics.horizontalAdvance(text) + 16, 18);
    QColor fill = colour;
    fill.setAlphaF(static_cast<float>(alpha));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 8, 8);
    painter.setPen(colour);
    painter.setFont(pillFont);
    painter.drawText(box, Qt::AlignCenter, text);
    return box.width();
}

} // namespace

VehicleCard::VehicleCard(VehicleCardView view, VehicleCardActions actions, QWidget *parent)
    : KTCard(nullptr,
             {.accent = statusColour(view), .padding = QMargins(16, 14, 12, 14), .onTap = actions.onTap, .radius = 16},
             parent)
    , m_view(std::move(view))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("vehicleCard"));
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(m_view.registration);

    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addSpacing(46); // the odometer and the badge are painted above the button
    // A plain outlined button with a shared icon pixmap: cheaper than the shared control per card.
    m_assign = new QPushButton(QIcon(cachedIcon(QStringLiteral("person_add"), AppColors::primary(), 18)),
                               m_view.assignedDriverId ? QStringLiteral("Reassign") : QStringLiteral("Assign"), this);
    m_assign->setProperty("ktVariant", QStringLiteral("outlined"));
    m_assign->setCursor(Qt::PointingHandCursor);
    connect(m_assign, &QPushButton::clicked, this, [this] {
        if (m_actions.onAssign)
            m_actions.onAssign();
    });
    m_assign->setObjectName(QStringLiteral("assignButton"));
    m_assign->setToolTip(QStringLiteral("Assign a driver"));
    right->addWidget(m_assign, 0, Qt::AlignRight);
    right->addStretch(1);
    row->addLayout(right);
    m_more = new KtIconButton(QStringLiteral("more_vert"), QStringLiteral("More actions"), this);
    m_more->setObjectName(QStringLiteral("moreButton"));
    connect(m_more, &QPushButton::clicked, this,
            [this] { openMenu(m_more->mapToGlobal(QPoint(0, m_more->height()))); });
    row->addWidget(m_more, 0, Qt::AlignTop);
    body()->addLayout(row);
    if (ServiceBar::of(m_view.odometer, m_view.serviceOdoLimit))
        body()->addSpacing(kBarRoom);
}

QString VehicleCard::vehicleLineText() const
{
    return fleet_labels::vehicleLine(m_view.make, m_view.model, m_view.vehicleType);
}

QString VehicleCard::serviceBarText() const
{
    if (!ServiceBar::of(m_view.odometer, m_view.serviceOdoLimit))
        return {};
    return QStringLiteral("%1 / %2 km").arg(m_view.odometer).arg(*m_view.serviceOdoLimit);
}

QRectF VehicleCard::contentRect() const
{
    return bodyRect().adjusted(16, 14, -12, -14);
}

void VehicleCard::paintEvent(QPaintEvent *event)
{
    KTCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = contentRect();
    const QColor colour = statusColour(m_view);

    // The tile.
    const QRectF tile(area.left(), area.top(), kTile, kTile);
    QColor tint = colour;
    tint.setAlphaF(0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(tile, 10, 10);
    painter.drawPixmap(QPointF(tile.left() + 9, tile.top() + 9), cachedIcon(QStringLiteral("directions_car"), colour, 26));

    // The right column: odometer, then the badge; the button sits under them.
    const qreal rightEdge = m_more->geometry().left() - 4;
    const QFont odometerFont = sizedFont(13, 600);
    painter.setFont(odometerFont);
    painter.setPen(AppColors::ink());
    const QString odometer = QStringLiteral("%1 km").arg(m_view.odometer);
    const qreal odometerWidth = QFontMetricsF(odometerFont).horizontalAdvance(odometer);
    painter.drawText(QRectF(rightEdge - odometerWidth - 2, area.top(), odometerWidth + 2, 20), Qt::AlignRight | Qt::AlignVCenter, odometer);
    const qreal badgeWidth = paintPill(painter, QPointF(rightEdge, area.top() + 22), badgeText(), colour, m_view.hasAlert ? 0.12 : 0.1);
    const qreal rightColumn = std::max({odometerWidth, badgeWidth, static_cast<qreal>(m_assign->width())});

    // The names.
    const qreal textLeft = tile.right() + 12;
    const qreal textWidth = std::max<qreal>(40, rightEdge - rightColumn - 12 - textLeft);
    qreal y = area.top();
    const QFont registrationFont = sizedFont(15, 700);
    painter.setFont(registrationFont);
    painter.setPen(AppColors::ink());
    painter.drawText(QRectF(textLeft, y, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(registrationFont).elidedText(m_view.registration, Qt::ElideRight, textWidth));
    y += 22;
    const QFont detailFont = sizedFont(13, 400);
    if (const QString line = vehicleLineText(); !line.isEmpty()) {
        painter.setFont(detailFont);
        painter.setPen(AppColors::muted());
        painter.drawText(QRectF(textLeft, y, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(detailFont).elidedText(line, Qt::ElideRight, textWidth));
        y += 20;
    }
    if (m_view.assignedDriverName) {
        painter.drawPixmap(QPointF(textLeft, y + 3), cachedIcon(QStringLiteral("person"), AppColors::slate(), 14));
        painter.setFont(detailFont);
        painter.setPen(AppColors::slate());
        painter.drawText(QRectF(textLeft + 18, y, textWidth - 18, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(detailFont).elidedText(*m_view.assignedDriverName, Qt::ElideRight, textWidth - 18));
    }

    // The service bar along the bottom.
    if (const std::optional<ServiceBar> bar = ServiceBar::of(m_view.odometer, m_view.serviceOdoLimit)) {
        const QColor barColour = bar->level == ServiceBar::Level::Due    ? kRed
            : bar->level == ServiceBar::Level::Near                        ? kOrange
                                                                           : kGreen;
        const qreal barTop = area.bottom() - 18;
        painter.drawPixmap(QPointF(area.left(), barTop + 1), cachedIcon(QStringLiteral("speed"), barColour, 16));
        const QFont barFont = sizedFont(13, bar->bold ? 700 : 400);
        const QString text = serviceBarText();
        const qreal textWide = QFontMetricsF(barFont).horizontalAdvance(text);
        painter.setFont(barFont);
        painter.setPen(barColour);
        painter.drawText(QRectF(area.right() - textWide - 2, barTop, textWide + 2, 18), Qt::AlignRight | Qt::AlignVCenter, text);
        const QRectF track(area.left() + 24, barTop + 6, std::max<qreal>(10, area.width() - textWide - 36), 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe0, 0xe0, 0xe0));
        painter.drawRoundedRect(track, 3, 3);
        painter.setBrush(barColour);
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * bar->ratio, track.height()), 3, 3);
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
    : QWidget(parent)
    , m_alert(std::move(alert))
{
    setObjectName(QStringLiteral("alertCard"));
    const QColor tone = m_alert.overdue ? kRed : kOrange;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 8);
    layout->setSpacing(0);
    // The lines are painted above the buttons.
    layout->addSpacing(maintenanceText().isEmpty() ? 44 : 64);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_action = new QPushButton(QIcon(cachedIcon(fleet_labels::alertActionIcon(m_alert.type), tone, 16)),
                               fleet_labels::alertActionText(m_alert.type), this);
    m_action->setObjectName(QStringLiteral("alertAction"));
    m_action->setProperty("overdue", m_alert.overdue);
    m_action->setCursor(Qt::PointingHandCursor);
    connect(m_action, &QPushButton::clicked, this, [onAction] {
        if (onAction)
            onAction();
    });
    buttons->addWidget(m_action);
    m_view = new QPushButton(QIcon(cachedIcon(QStringLiteral("directions_car"), kGrey, 16)), QStringLiteral("View"), this);
    m_view->setObjectName(QStringLiteral("alertView"));
    m_view->setCursor(Qt::PointingHandCursor);
    m_view->setToolTip(QStringLiteral("Open the vehicle"));
    connect(m_view, &QPushButton::clicked, this, [onView] {
        if (onView)
            onView();
    });
    buttons->addWidget(m_view);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void FleetAlertCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool overdue = m_alert.overdue;
    const QColor tone = overdue ? kRed : kOrange;
    QColor border = overdue ? kRed : QColor(0xff, 0xb3, 0x00);
    border.setAlphaF(overdue ? 0.6f : 0.7f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(overdue ? QColor(0xff, 0xeb, 0xee) : QColor(0xff, 0xf8, 0xe1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const QRectF area = QRectF(rect()).adjusted(14, 10, -14, -8);
    painter.drawPixmap(QPointF(area.left(), area.top() + 1), cachedIcon(overdue ? QStringLiteral("error") : QStringLiteral("warning"), tone, 18));
    const QFont titleFont = sizedFont(14, 700);
    painter.setFont(titleFont);
    painter.setPen(AppColors::ink());
    const QRectF titleBox(area.left() + 24, area.top(), area.width() - 24, 20);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(titleText(), Qt::ElideRight, titleBox.width()));
    const QFont lineFont = sizedFont(13, 400);
    painter.setFont(lineFont);
    painter.setPen(overdue ? kRed : QColor(0x42, 0x42, 0x42));
    painter.drawText(QRectF(area.left(), area.top() + 22, area.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(lineFont).elidedText(dueText(), Qt::ElideRight, area.width()));
    if (const QString maintenance = maintenanceText(); !maintenance.isEmpty()) {
        painter.setPen(AppColors::muted());
        painter.drawText(QRectF(area.left(), area.top() + 42, area.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(lineFont).elidedText(maintenance, Qt::ElideRight, area.width()));
    }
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
