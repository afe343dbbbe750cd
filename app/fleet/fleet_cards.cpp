/*
 * Paints the vehicle card and the alert card by hand and handles their clicks, hover and tooltips.
 * The buttons are not child widgets: small rect methods compute where they lie, and painting and
 * mouse handling both ask those methods, so a button is hit where it is drawn. Each card holds a
 * view struct given at construction and reports clicks through callbacks, which may be empty. Text
 * widths are measured with the fonts used for painting, so a font change must be made in both
 * places. Icons come from one cache shared by the two cards.
 */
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
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QLabel>
#include <QMenu>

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

// Starts from the application font to keep its family. Sizes are in pixels, not points, because
// the rows they are drawn in have fixed pixel heights.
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
    // Lives as long as the program and is never trimmed; it stays small because names, colours and
    // sizes come from a short fixed set. The key includes the alpha channel, as in
    // "directions_car/#ff757575/16".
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
    // Anchored at its top right corner, so longer text grows to the left. The pen, brush and font
    // set here stay on the painter; the caller has to set its own afterwards.
    const QFont pillFont = sizedFont(11, 700);
    const QFontMetricsF metrics(pillFont);
    // Adds 8 px on either side of the text: a 40 px caption gives a 56 px pill.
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

// The base class is initialised before the members, so statusColour(view) and actions.onTap are
// read before both arguments are moved from.
VehicleCard::VehicleCard(VehicleCardView view, VehicleCardActions actions, QWidget *parent)
    : KTCard(nullptr,
             {.accent = statusColour(view), .padding = QMargins(16, 14, 12, 14), .onTap = actions.onTap, .radius = 16},
             parent)
    , m_view(std::move(view))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("vehicleCard"));
    // Lets the card take focus by Tab or click, without which the Delete key would not reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(m_view.registration);

    // Without tracking, move events arrive only while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    // The 28 px extra make room for the service bar. The condition must match the one in
    // paintEvent, or the bar would be drawn into a card too low for it.
    setFixedHeight(ServiceBar::of(m_view.odometer, m_view.serviceOdoLimit) ? 146 : 118);
}

// Goes by the driver's id, while the painted name line goes by the name, so an id without a name
// gives "Reassign" and no name line.
QString VehicleCard::assignText() const
{
    return m_view.assignedDriverId ? QStringLiteral("Reassign") : QStringLiteral("Assign");
}

// A 28 px square flush with the content's right edge and raised 4 px above its top. The rest of
// the right column is placed from its left edge.
QRect VehicleCard::moreRect() const
{
    const QRectF area = contentRect();
    return QRect(qRound(area.right()) - 28, qRound(area.top()) - 4, 28, 28);
}

// The 48 px beyond the text cover the 34 px icon side and 10 px right inset used when painting,
// plus 4 px spare. The button starts 44 px down, below the odometer (0 to 20) and the badge (22 to
// 40). Its width changes with the caption, "Assign" or "Reassign".
QRect VehicleCard::assignRect() const
{
    const QRectF area = contentRect();
    const int width = QFontMetrics(sizedFont(13, 600)).horizontalAdvance(assignText()) + 48;
    return QRect(moreRect().left() - 6 - width, qRound(area.top()) + 44, width, 32);
}

// The painted buttons are tested first and return early, so a click on them is not passed on to
// KTCard as a click on the card.
void VehicleCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        if (assignRect().contains(at)) {
            // Without a callback the click is still consumed.
            if (m_actions.onAssign)
                m_actions.onAssign();
            return;
        }
        if (moreRect().contains(at)) {
            openMenu(mapToGlobal(moreRect().bottomLeft()));
            return;
        }
    }
    KTCard::mouseReleaseEvent(event);
}

void VehicleCard::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // 1 stands for the Assign button, 2 for the menu button, 0 for neither; paintEvent reads the
    // same numbers.
    const int hovered = assignRect().contains(at) ? 1 : moreRect().contains(at) ? 2 : 0;
    // Repaints on a change of target, not on every pixel of movement.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
    KTCard::mouseMoveEvent(event);
}

void VehicleCard::leaveEvent(QEvent *event)
{
    m_hovered = 0;
    KTCard::leaveEvent(event);
}

// The buttons have no widgets to carry tooltips, so the text is chosen by pointer position.
// Returning true keeps the default handling from showing the card's own tooltip instead.
bool VehicleCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent *>(event)->pos();
        const QString tip = assignRect().contains(at) ? QStringLiteral("Assign a driver")
            : moreRect().contains(at)                 ? QStringLiteral("More actions")
                                                      : m_view.registration;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        return true;
    }
    return KTCard::event(event);
}

QString VehicleCard::vehicleLineText() const
{
    return fleet_labels::vehicleLine(m_view.make, m_view.model, m_view.vehicleType);
}

QString VehicleCard::serviceBarText() const
{
    // The limit is dereferenced below, which relies on ServiceBar::of giving no bar when there is
    // no limit. With 41200 and 45000 the text is "41200 / 45000 km".
    if (!ServiceBar::of(m_view.odometer, m_view.serviceOdoLimit))
        return {};
    return QStringLiteral("%1 / %2 km").arg(m_view.odometer).arg(*m_view.serviceOdoLimit);
}

// Repeats the padding given to KTCard in the constructor; the two must be changed together.
QRectF VehicleCard::contentRect() const
{
    return bodyRect().adjusted(16, 14, -12, -14);
}

// The base paints first so that the card's surface lies under everything drawn here. The right
// column comes before the names, because its width decides how much room they have.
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
    // 9 + 26 + 9 = 44, which centres the icon in the tile.
    painter.drawPixmap(QPointF(tile.left() + 9, tile.top() + 9), cachedIcon(QStringLiteral("directions_car"), colour, 26));

    // The right column: odometer, then the badge; the button sits under them.
    const qreal rightEdge = moreRect().left() - 6;
    const QFont odometerFont = sizedFont(13, 600);
    painter.setFont(odometerFont);
    painter.setPen(AppColors::ink());
    const QString odometer = QStringLiteral("%1 km").arg(m_view.odometer);
    const qreal odometerWidth = QFontMetricsF(odometerFont).horizontalAdvance(odometer);
    painter.drawText(QRectF(rightEdge - odometerWidth - 2, area.top(), odometerWidth + 2, 20), Qt::AlignRight | Qt::AlignVCenter, odometer);
    const qreal badgeWidth = paintPill(painter, QPointF(rightEdge, area.top() + 22), badgeText(), colour, m_view.hasAlert ? 0.12 : 0.1);
    // The widest of odometer, badge and button sets the column's width, so the names clear all
    // three.
    const qreal rightColumn = std::max({odometerWidth, badgeWidth, static_cast<qreal>(assignRect().width())});

    // The Assign button and the ⋮ button.
    const QRectF assign = QRectF(assignRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor primary = AppColors::primary();
    QColor wash = primary;
    // Fully transparent unless hovered, so the same call draws the outline in both states.
    wash.setAlphaF(m_hovered == 1 ? 0.08f : 0.0f);
    painter.setPen(QPen(primary, 1.5));
    painter.setBrush(wash);
    painter.drawRoundedRect(assign, 8, 8);
    painter.drawPixmap(QPointF(assign.left() + 12, assign.center().y() - 9), cachedIcon(QStringLiteral("person_add"), primary, 18));
    painter.setFont(sizedFont(13, 600));
    painter.drawText(assign.adjusted(34, 0, -10, 0), Qt::AlignCenter, assignText());
    if (m_hovered == 2) {
        QColor hover = AppColors::ink();
        hover.setAlphaF(0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawEllipse(QRectF(moreRect()));
    }
    painter.drawPixmap(QPointF(moreRect().left() + 3, moreRect().top() + 3), cachedIcon(QStringLiteral("more_vert"), AppColors::slate(), 22));

    // The names.
    const qreal textLeft = tile.right() + 12;
    // With the content starting at 16, rightEdge at 360 and a column of 120, the text starts at 72
    // and gets 360 - 120 - 12 - 72 = 156 px. The minimum of 40 keeps the width given to elidedText
    // positive on a very narrow card.
    const qreal textWidth = std::max<qreal>(40, rightEdge - rightColumn - 12 - textLeft);
    qreal y = area.top();
    const QFont registrationFont = sizedFont(15, 700);
    painter.setFont(registrationFont);
    painter.setPen(AppColors::ink());
    painter.drawText(QRectF(textLeft, y, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(registrationFont).elidedText(m_view.registration, Qt::ElideRight, textWidth));
    y += 22;
    const QFont detailFont = sizedFont(13, 400);
    // y moves down only when this line is drawn, so without it the driver's name takes its place.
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
        // The 36 px are 24 on the left for the icon and 12 towards the text: a content width of
        // 300 with 100 px of text leaves a 164 px track. The minimum of 10 keeps the track from
        // vanishing or turning negative.
        const QRectF track(area.left() + 24, barTop + 6, std::max<qreal>(10, area.width() - textWide - 36), 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe0, 0xe0, 0xe0));
        painter.drawRoundedRect(track, 3, 3);
        painter.setBrush(barColour);
        // The fill starts at the track's left edge; a ratio of 0.5 on a 164 px track fills 82 px.
        // It stays inside the track as long as the ratio is between 0 and 1.
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * bar->ratio, track.height()), 3, 3);
    }
}

// An alert outranks the status, and a status other than the two named gives grey. Works on its
// argument, not on m_view, which is not yet set when the constructor asks for the accent colour.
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
    // Works on a copy, so the stored status stays as it is for the colour choice: "in_service" is
    // shown as "IN SERVICE".
    return QString(m_view.status).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

// popup() returns at once, and the menu deletes itself when closed, so the returned pointer is
// good only while the menu is open. As a child of the card, the menu also goes when the card is
// destroyed.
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
    // Has no handler: choosing it just closes the menu.
    menu->addAction(QStringLiteral("Cancel"));
    menu->popup(globalPos);
    return menu;
}

void VehicleCard::contextMenuEvent(QContextMenuEvent *event)
{
    openMenu(event->globalPos());
    // Accepting stops the event from travelling on to the parent widget, which could open a menu
    // of its own.
    event->accept();
}

// Calls the same callback as the menu's delete entry, with no question asked here. Without a
// callback the key goes on to KTCard.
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
    , m_onAction(std::move(onAction))
    , m_onView(std::move(onView))
{
    setObjectName(QStringLiteral("alertCard"));
    // Needed for the pointing-hand cursor, which has to change while no button is held.
    setMouseTracking(true);
    // The fixed vertical policy makes the height from sizeHint() binding in a layout, so that
    // height has to fit all painted lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString FleetAlertCard::actionText() const
{
    return fleet_labels::alertActionText(m_alert.type);
}

// Follows the painted rows: title from 10 to 30, due line from 32 to 52, optional maintenance line
// from 52 to 72. The buttons start 2 px below the last of them, at 54 or 74.
int FleetAlertCard::buttonsTop() const
{
    return maintenanceText().isEmpty() ? 54 : 74;
}

// A 28 px button and 10 px below it: 92 px high without a maintenance line, 112 with one.
QSize FleetAlertCard::sizeHint() const
{
    return QSize(320, buttonsTop() + 38);
}

// The 44 px beyond the text are 30 on the icon side, 8 on the right and 6 spare, matching the
// insets used in paintEvent.
QRect FleetAlertCard::actionRect() const
{
    const int width = QFontMetrics(sizedFont(13, 600)).horizontalAdvance(actionText()) + 44;
    return QRect(14, buttonsTop(), width, 28);
}

QRect FleetAlertCard::viewRect() const
{
    const int width = QFontMetrics(sizedFont(13, 600)).horizontalAdvance(QStringLiteral("View")) + 36;
    // QRect::right() is the last pixel inside the rectangle, so adding 10 leaves 9 free: an action
    // button 100 px wide ends at 113 and View starts at 123.
    return QRect(actionRect().right() + 10, buttonsTop(), width, 28);
}

// QWidget ignores presses by default, which would hand the press to the parent along with the
// release that follows. Accepting it brings the release here, where the buttons act.
void FleetAlertCard::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void FleetAlertCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The two rectangles do not overlap, so a missing action callback cannot make the click count
    // as View.
    if (actionRect().contains(at) && m_onAction)
        m_onAction();
    else if (viewRect().contains(at) && m_onView)
        m_onView();
}

void FleetAlertCard::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // The cursor belongs to the whole card, so it has to be set back to the arrow between and
    // around the buttons.
    setCursor(actionRect().contains(at) || viewRect().contains(at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool FleetAlertCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent *>(event)->pos();
        if (viewRect().contains(at))
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), QStringLiteral("Open the vehicle"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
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
    // Half a pixel of inset puts the 1 px outline on whole pixels, so it stays sharp and is not
    // cut off at the widget's edge.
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
    // The same emptiness test as in buttonsTop(), so the line is drawn exactly when the buttons
    // have moved down for it.
    if (const QString maintenance = maintenanceText(); !maintenance.isEmpty()) {
        painter.setPen(AppColors::muted());
        painter.drawText(QRectF(area.left(), area.top() + 42, area.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(lineFont).elidedText(maintenance, Qt::ElideRight, area.width()));
    }

    const QFont buttonFont = sizedFont(13, 600);
    painter.setFont(buttonFont);
    const QRectF action = QRectF(actionRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(tone, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(action, 8, 8);
    painter.drawPixmap(QPointF(action.left() + 10, action.center().y() - 8), cachedIcon(fleet_labels::alertActionIcon(m_alert.type), tone, 16));
    // The text starts 30 px in: 10 before the icon, 16 for the icon and 4 after it.
    painter.drawText(action.adjusted(30, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, actionText());
    const QRectF view = QRectF(viewRect());
    painter.drawPixmap(QPointF(view.left() + 6, view.center().y() - 8), cachedIcon(QStringLiteral("directions_car"), kGrey, 16));
    painter.setPen(kGrey);
    painter.drawText(view.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("View"));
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

// Also decides the layout: an empty text removes the third line, raises the buttons and lowers the
// card's height by 20 px.
QString FleetAlertCard::maintenanceText() const
{
    return fleet_labels::alertMaintenanceLine(m_alert.maintenanceType, m_alert.maintenanceDesc);
}

} // namespace kestrel
