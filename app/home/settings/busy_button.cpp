/*
 * Keeps a button's icon in step with its spinning, danger and enabled states. setBusy takes the
 * stored idle action away and gives it back, and runs the timer that turns the ring; changeEvent
 * repaints the icon when the style or the enabled state changes.
 */
#include "app/home/settings/busy_button.h"

#include "app/ui/app_colors.h"
#include "app/ui/busy_ring.h"
#include "app/ui/material_icon.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace kestrel {

namespace {

constexpr int kIconSide = 18;

} // namespace

BusyButton::BusyButton(const QString &label, KTButtonOptions options, QWidget *parent)
    : KTButton(label, options, parent)
    , m_idleAction(options.action)
    , m_iconName(options.icon)
    , m_spin(new QTimer(this))
{
    m_spin->setInterval(16);
    // A full turn takes 360 / 8 = 45 ticks, about 720 ms at 16 ms each.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        paintRing();
    });
}

void BusyButton::setBusy(bool blocked, bool spinning)
{
    // Set before setAction, because disabling the button leads to changeEvent, which reads this
    // flag to choose ring or icon. setBusy(true, false) disables the button but keeps its own
    // icon.
    m_spinning = spinning;
    setAction(blocked ? Action() : m_idleAction);
    if (spinning) {
        m_spin->start();
        paintRing();
    } else {
        m_spin->stop();
        setIconName(m_iconName);
        if (m_danger)
            paintDangerIcon();
    }
}

void BusyButton::setDanger()
{
    m_danger = true;
    const QString red = AppColors::danger().name();
    setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; background: transparent; }"
                                 "QPushButton:hover { background: %2; }"
                                 "QPushButton:disabled { color: %3; border-color: %4; }")
                      .arg(red, QColor(0xDC, 0x26, 0x26, 15).name(QColor::HexArgb), AppColors::muted().name(),
                           AppColors::borderSubtle().name()));
    if (!m_spinning)
        paintDangerIcon();
}

QColor BusyButton::inkColour() const
{
    if (!isEnabled())
        return AppColors::muted();
    return m_danger ? AppColors::danger() : AppColors::primary();
}

void BusyButton::paintDangerIcon()
{
    if (m_iconName.isEmpty())
        return;
    const QIcon shown = MaterialIcon::icon(m_iconName, inkColour(), kIconSide);
    QIcon icon;
    // The pixmap is already tinted for the current state, so it also serves Disabled; otherwise Qt
    // would derive its own greyed version.
    icon.addPixmap(shown.pixmap(kIconSide), QIcon::Normal);
    icon.addPixmap(shown.pixmap(kIconSide), QIcon::Disabled);
    setIcon(icon);
}

void BusyButton::changeEvent(QEvent *event)
{
    KTButton::changeEvent(event);
    if (event->type() != QEvent::StyleChange && event->type() != QEvent::EnabledChange)
        return;
    if (m_spinning)
        paintRing();
    else if (m_danger)
        paintDangerIcon();
}

void BusyButton::paintRing()
{
    setIcon(BusyRing::icon(kIconSide, inkColour(), m_angle, devicePixelRatioF()));
}

} // namespace kestrel
