#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace kestrel {

// What a white rounded card looks like at one moment.
struct CardLook {
    qreal radius = 16;
    QColor fill = Qt::white;
    QColor border;
    qreal borderWidth = 1;
    QColor accentStrip; // invalid: none
    qreal accentStripWidth = 4;
    QColor shadow;      // invalid: none
    qreal shadowBlur = 12;
    qreal shadowOffsetY = 2;
};

// Paints the shared card: a soft shadow, the rounded body, the left accent strip and the border.
class CardPainter {
public:
    static void paint(QPainter &painter, const QRectF &body, const CardLook &look);
    // The same card from a pixmap kept in QPixmapCache: for lists that paint many cards of one size,
    // where blending the shadow rings row by row costs more than one blit.
    static void paintCached(QPainter &painter, const QRect &body, const CardLook &look);
    // Room a card needs around its body for a shadow of that blur and offset.
    static int shadowRoom(qreal blur);
};

} // namespace kestrel
