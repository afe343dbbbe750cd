/*
 * Draws a three-quarter ring at a given angle, either straight onto a painter or into an icon; the
 * caller animates it by passing a new angle.
 */
#include "app/ui/busy_ring.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace kestrel {

void BusyRing::paint(QPainter &painter, const QRectF &box, const QColor &colour, int angle, qreal penWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The negated
    // start makes a growing angle turn clockwise: 90 starts at six o'clock.
    painter.drawArc(box, -angle * 16, 270 * 16);
    painter.restore();
}

QIcon BusyRing::icon(int side, const QColor &colour, int angle, qreal devicePixelRatio)
{
    QPixmap ring(QSize(side, side) * devicePixelRatio);
    ring.setDevicePixelRatio(devicePixelRatio);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    paint(painter, QRectF(3, 3, side - 6, side - 6), colour, angle);
    painter.end();
    QIcon result;
    result.addPixmap(ring, QIcon::Normal);
    // Without its own disabled pixmap the icon would be greyed by the style.
    result.addPixmap(ring, QIcon::Disabled);
    return result;
}

} // namespace kestrel
