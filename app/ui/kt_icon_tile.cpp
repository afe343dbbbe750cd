/*
 * Paints a filled square or circle with a white icon in its middle, resolving an unset fill to the
 * primary colour at paint time.
 */
#include "app/ui/kt_icon_tile.h"

#include "app/ui/app_colors.h"
#include "app/ui/material_icon.h"

#include <QPainter>

namespace kestrel {

KtIconTile::KtIconTile(const QString &icon, KtIconTileOptions options, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_fill(std::move(options.fill))
    , m_circle(options.circle)
{
    setFixedSize(options.side, options.side);
    // Lets presses through to the widget below, such as a card that reacts to taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Passing nullopt returns the tile to the preset's primary.
void KtIconTile::setFill(std::optional<QColor> fill)
{
    m_fill = std::move(fill);
    update();
}

QColor KtIconTile::fill() const
{
    return m_fill.value_or(AppColors::primary());
}

void KtIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    const QRectF box(rect());
    // A 40 pixel square gets corners of 11.2 and an icon of 22; a 72 pixel circle gets a radius of
    // 36 and an icon of about 33.
    const qreal radius = m_circle ? box.width() / 2 : box.width() * 0.28;
    painter.drawRoundedRect(box, radius, radius);
    const qreal iconSide = box.width() * (m_circle ? 0.46 : 0.55);
    MaterialIcon::paint(painter,
                        QRectF(box.center().x() - iconSide / 2, box.center().y() - iconSide / 2, iconSide, iconSide),
                        m_icon, Qt::white);
}

} // namespace kestrel
