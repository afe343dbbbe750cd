#include "app/ui/card_painter.h"

#include <QPainter>
#include <QPainterPath>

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
        painter.setClipPath(shape);
        painter.fillRect(QRectF(body.left(), body.top(), look.accentStripWidth, body.height()), look.accentStrip);
        painter.restore();
    }
    if (look.border.isValid() && look.borderWidth > 0) {
        const qreal half = look.borderWidth / 2;
        painter.setPen(QPen(look.border, look.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(body.adjusted(half, half, -half, -half), look.radius - half, look.radius - half);
    }
    painter.restore();
}

int CardPainter::shadowRoom(qreal blur)
{
    return static_cast<int>(std::ceil(blur * 0.6));
}

} // namespace kestrel
