#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace kestrel {

// Icons by their Material names ("cloud_off", "warning", "receipt_long", "refresh") drawn with the
// Material Icons font through its ligatures. Without the font a few simple painted shapes stand in.
class MaterialIcon {
public:
    static bool fontAvailable();
    static QString fontFamily();
    static void paint(QPainter &painter, const QRectF &box, const QString &name, const QColor &colour);
    // The icon as a square pixmap icon of `side` logical pixels, for buttons and actions.
    static QIcon icon(const QString &name, const QColor &colour, int side);

private:
    static void paintFallback(QPainter &painter, const QRectF &box, const QString &name, const QColor &colour);
};

} // namespace kestrel
