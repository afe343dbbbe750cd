/*
 * Draws named icons with the Material Icons font, or with simple line shapes when that font can't
 * be loaded. paint() makes the choice and draws into any painter; icon() runs it on a transparent
 * pixmap to produce a QIcon. The font is looked for once, on first use, and the outcome holds for
 * the rest of the process.
 */
#include "app/ui/material_icon.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QGuiApplication>

namespace kestrel {

namespace {

const QString kFamily = QStringLiteral("Material Icons");
const char *const kSystemFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

bool loadFont()
{
    // An installed family is used as it is. Otherwise the application's resource is tried first
    // and the system file second.
    if (QFontDatabase::families().contains(kFamily))
        return true;
    for (const QString &file : {QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"), QString::fromLatin1(kSystemFontFile)}) {
        // addApplicationFont returns -1 on failure, in which case the loop goes on to the next
        // file.
        if (QFile::exists(file) && QFontDatabase::addApplicationFont(file) >= 0)
            return true;
    }
    return false;
}

} // namespace

bool MaterialIcon::fontAvailable()
{
    // A failure is remembered too. The font database needs a running QGuiApplication, so the first
    // call must come after that has been created.
    static const bool available = loadFont();
    return available;
}

QString MaterialIcon::fontFamily()
{
    return kFamily;
}

void MaterialIcon::paint(QPainter &painter, const QRectF &box, const QString &name, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (fontAvailable()) {
        QFont font(kFamily);
        // The smaller side sets the size, so the symbol fits a box that isn't square: 20 by 16
        // gives 16.
        font.setPixelSize(qRound(qMin(box.width(), box.height())));
        font.setStyleStrategy(QFont::PreferAntialias);
        painter.setFont(font);
        painter.setPen(colour);
        // The name is drawn as ordinary text; the font's ligatures turn a word such as "refresh"
        // into a single symbol.
        painter.drawText(box, Qt::AlignCenter, name);
    } else {
        paintFallback(painter, box, name, colour);
    }
    painter.restore();
}

QIcon MaterialIcon::icon(const QString &name, const QColor &colour, int side)
{
    // Without an application object the ratio is 1. At a ratio of 1.5 a side of 18 gives a pixmap
    // of 27 pixels, while the drawing below still uses coordinates from 0 to 18.
    const qreal ratio = qMax<qreal>(1.0, qApp ? qApp->devicePixelRatio() : 1.0);
    QPixmap pixmap(qRound(side * ratio), qRound(side * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, side, side), name, colour);
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

void MaterialIcon::paintFallback(QPainter &painter, const QRectF &box, const QString &name, const QColor &colour)
{
    const qreal side = qMin(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // All measures scale with the side. For 20 the inset is 3, leaving an inner square of 14, and
    // the pen is 1.8 wide; the minimum of 1.5 keeps small icons visible.
    const QRectF inner = square.adjusted(side * 0.15, side * 0.15, -side * 0.15, -side * 0.15);
    QPen pen(colour, qMax<qreal>(1.5, side * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("warning")) {
        QPainterPath triangle;
        triangle.moveTo(inner.center().x(), inner.top());
        triangle.lineTo(inner.right(), inner.bottom());
        triangle.lineTo(inner.left(), inner.bottom());
        triangle.closeSubpath();
        painter.drawPath(triangle);
        // The exclamation mark: for a side of 20 the stroke runs from 5 below the top to 4.4 above
        // the bottom, and the dot sits 2 above the bottom.
        painter.drawLine(QPointF(inner.center().x(), inner.top() + side * 0.25),
                         QPointF(inner.center().x(), inner.bottom() - side * 0.22));
        painter.drawPoint(QPointF(inner.center().x(), inner.bottom() - side * 0.1));
    } else if (name == QLatin1String("cloud_off")) {
        QPainterPath cloud;
        // Trimming 30 percent above and 10 below leaves a flat body, and a radius of half its
        // height gives it round ends. The diagonal then strikes it out.
        const QRectF body = inner.adjusted(0, inner.height() * 0.3, 0, -inner.height() * 0.1);
        cloud.addRoundedRect(body, body.height() / 2, body.height() / 2);
        painter.drawPath(cloud);
        painter.drawLine(inner.topLeft(), inner.bottomRight());
    } else if (name == QLatin1String("refresh")) {
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc runs
        // from 60 to 360 degrees and leaves its gap at the upper right.
        painter.drawArc(inner, 60 * 16, 300 * 16);
    } else {
        // A document with lines: the receipt, and a stand-in for anything else.
        painter.drawRoundedRect(inner.adjusted(side * 0.08, 0, -side * 0.08, 0), side * 0.06, side * 0.06);
        // Puts the three lines at a quarter, a half and three quarters of the inner height.
        for (int line = 1; line <= 3; ++line) {
            const qreal y = inner.top() + inner.height() * line / 4.0;
            painter.drawLine(QPointF(inner.left() + side * 0.2, y), QPointF(inner.right() - side * 0.2, y));
        }
    }
}

} // namespace kestrel
