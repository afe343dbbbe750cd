#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace kestrel {

// The app's one busy mark: three quarters of a ring, turned by `angle` degrees while its timer runs.
namespace BusyRing {
void paint(QPainter &painter, const QRectF &box, const QColor &colour, int angle, qreal penWidth = 2.0);
// A square icon of `side` pixels with the ring inset by 3, for a button that shows it in place of its
// own icon (also while disabled).
QIcon icon(int side, const QColor &colour, int angle, qreal devicePixelRatio);
} // namespace BusyRing

} // namespace kestrel
