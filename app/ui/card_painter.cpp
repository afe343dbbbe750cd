/*
 * Paints a rounded card from back to front: shadow, body, accent strip, border. `paint` draws
 * directly, while `paintCached` has it render into a pixmap once per size, look and device ratio
 * and then only copies that pixmap. `shadowRoom` tells how far the shadow reaches, which sizes the
 * pixmap's margins.
 */
#include "app/ui/card_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

namespace kestrel {

void CardPainter::paint(QPainter &painter, const QRectF &body, const CardLook &look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (look.shadow.isValid() && look.shadow.alpha() > 0 && look.shadowBlur > 0) {
        // A blur approximated by rings of falling opacity around the offset body.
        const int steps = qMax(4, static_cast<int>(look.shadowBlur / 2));
        const QRectF base = body.translated(0, look.shadowOffsetY);
        painter.setPen(Qt::NoPen);
        // Runs from the widest, faintest ring inwards, and the overlaps add up to a shadow that is
        // darkest near the body. A blur of 12 gives 6 rings: the first spreads 7.2 with a fade of
        // 1/7, the last 1.2 with a fade of 6/7.
        for (int step = steps; step >= 1; --step) {
            const qreal spread = look.shadowBlur * step / steps * 0.6;
            const qreal fade = 1.0 - static_cast<qreal>(step) / (steps + 1);
            QColor layer = look.shadow;
            layer.setAlphaF(static_cast<float>(look.shadow.alphaF() * fade * fade * 2.2 / steps));
            painter.setBrush(layer);
            painter.drawRoundedRect(base.adjusted(-spread, -spread * 0.6, spread, spread), look.radius + spread,
                                    look.radius + spread);
        }
    }

    QPainterPath shape;
    shape.addRoundedRect(body, look.radius, look.radius);
    painter.fillPath(shape, look.fill);
    if (look.accentStrip.isValid()) {
        painter.save();
        // Clipping to the body makes the strip follow the rounded left corners.
        painter.setClipPath(shape);
        painter.fillRect(QRectF(body.left(), body.top(), look.accentStripWidth, body.height()), look.accentStrip);
        painter.restore();
    }
    if (look.border.isValid() && look.borderWidth > 0) {
        // A pen is centred on its path, so insetting by half its width keeps the whole border
        // inside the body. Width 1 and radius 16 give an inset of 0.5 and a radius of 15.5.
        const qreal half = look.borderWidth / 2;
        painter.setPen(QPen(look.border, look.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(body.adjusted(half, half, -half, -half), look.radius - half, look.radius - half);
    }
    painter.restore();
}

void CardPainter::paintCached(QPainter &painter, const QRect &body, const CardLook &look)
{
    const bool shadowed = look.shadow.isValid() && look.shadow.alpha() > 0 && look.shadowBlur > 0;
    const int room = shadowed ? shadowRoom(look.shadowBlur) : 1;
    // The shadow is shifted down, so only the bottom needs the extra offset: blur 12 and offset 2
    // give 8 pixels on three sides and 10 below.
    const QMargins margins(room, room, room, room + (shadowed ? int(std::ceil(look.shadowOffsetY)) : 0));
    const QRect area = body.marginsAdded(margins);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Holds everything that changes the pixels, so a new `CardLook` field must be added here or
    // cards that differ in it would share one pixmap. The position is left out on purpose, so
    // equal cards in a list share theirs.
    const QString key = QStringLiteral("kt-card:%1x%2@%3:%4:%5:%6:%7:%8:%9:%10:%11:%12")
                            .arg(body.width())
                            .arg(body.height())
                            .arg(ratio)
                            .arg(look.radius)
                            .arg(look.fill.rgba())
                            .arg(look.border.isValid() ? look.border.rgba() : 0u)
                            .arg(look.borderWidth)
                            .arg(look.accentStrip.isValid() ? look.accentStrip.rgba() : 0u)
                            .arg(look.accentStripWidth)
                            .arg(shadowed ? look.shadow.rgba() : 0u)
                            .arg(look.shadowBlur)
                            .arg(look.shadowOffsetY);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        card = QPixmap(area.size() * ratio);
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter cardPainter(&card);
        // Moves the body so that the top-left of `area`, margins included, lands on the pixmap's
        // origin.
        paint(cardPainter, QRectF(body.translated(-area.topLeft())), look);
        cardPainter.end();
        QPixmapCache::insert(key, card);
    }
    painter.drawPixmap(area.topLeft(), card);
}

int CardPainter::shadowRoom(qreal blur)
{
    // The factor must match the largest ring spread in `paint`, or cached shadows would be cut
    // off.
    return static_cast<int>(std::ceil(blur * 0.6));
}

} // namespace kestrel
