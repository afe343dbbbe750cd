/*
 * Draws a Material icon over a style-sheet button; the setters only store state and request a
 * repaint, and the colour is worked out when painting.
 */
#include "app/ui/kt_icon_button.h"

#include "app/ui/app_colors.h"
#include "app/ui/material_icon.h"

#include <QPainter>

namespace kestrel {

KtIconButton::KtIconButton(const QString &icon, const QString &tooltip, QWidget *parent)
    : QPushButton(parent)
    , m_icon(icon)
{
    setProperty("ktVariant", QStringLiteral("icon"));
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(36, 36);
}

void KtIconButton::setIconName(const QString &icon)
{
    m_icon = icon;
    update();
}

void KtIconButton::setIconColour(std::optional<QColor> colour)
{
    m_colour = std::move(colour);
    update();
}

void KtIconButton::usePrimary(bool primary)
{
    m_primary = primary;
    update();
}

// Disabled wins over primary, and primary over the colour given. That colour stays stored
// meanwhile and shows again after usePrimary(false).
QColor KtIconButton::iconColour() const
{
    if (!isEnabled())
        return AppColors::muted();
    if (m_primary)
        return AppColors::primary();
    return m_colour.value_or(AppColors::slate());
}

void KtIconButton::paintEvent(QPaintEvent *event)
{
    // The base goes first, so its background lies under the icon.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    // At 36 x 36 the icon is 21.6 wide, inset by 7.2 on each side.
    const qreal side = qMin(width(), height()) * 0.6;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    MaterialIcon::paint(painter, box, m_icon, iconColour());
}

} // namespace kestrel
