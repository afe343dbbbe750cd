/*
 * Paints an icon-and-label button whose filled box fades in and widens with m_level, a value from
 * 0 to 1 driven by the animation. The icon, label weight and colours depend on m_selected alone,
 * so they switch at the next repaint while the box follows gradually.
 */
#include "app/shell/bottom_nav_item.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/material_icon.h"
#include "app/shell/shell_destinations.h"

#include <QPainter>
#include <QVariantAnimation>

namespace kestrel {

BottomNavItem::BottomNavItem(const NavItem &item, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(ShellDestinations::glyph(item.icon))
    , m_activeIcon(ShellDestinations::glyph(item.activeIcon))
    , m_animation(new QVariantAnimation(this))
{
    setText(item.label);
    setAccessibleName(item.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_level = value.toReal();
        update();
    });
}

void BottomNavItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_animation->stop();
    // An item that is not on screen skips the animation: the level jumps to its end, so the first
    // paint already shows the final state.
    if (!isVisible()) {
        m_level = selected ? 1 : 0;
        update();
        return;
    }
    // Starting from the current level avoids a jump when the selection changes midway: turned back
    // at 0.6, the box runs from 0.6 to 0.
    m_animation->setStartValue(m_level);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

void BottomNavItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = AppColors::primary();
    const QColor muted = AppColors::muted();
    const QRectF box(width() / 2.0 - 24, 8, 48, 28);
    if (m_level > 0) {
        QColor fill = primary;
        fill.setAlphaF(m_level);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The box grows from 70% to its full width around a fixed centre: at level 0.5 the factor
        // is 0.85 and the width 40.8.
        const qreal grow = 0.7 + 0.3 * m_level;
        const QRectF grown(box.center().x() - box.width() * grow / 2, box.top(), box.width() * grow, box.height());
        painter.drawRoundedRect(grown, 14, 14);
    }
    const QRectF iconBox(box.center().x() - 11, box.center().y() - 11, 22, 22);
    MaterialIcon::paint(painter, iconBox, m_selected ? m_activeIcon : m_icon, m_selected ? QColor(Qt::white) : muted);

    painter.setFont(AppTextStyles::inter(11, m_selected ? 700 : 500));
    painter.setPen(m_selected ? primary : muted);
    painter.drawText(QRectF(0, box.bottom() + 3, width(), 16), Qt::AlignHCenter | Qt::AlignTop, text());
}

} // namespace kestrel
