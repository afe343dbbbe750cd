#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QPainterPath;

namespace kestrel::pdf {

// All measures are PDF points; a page is painted on a 72 dpi device, so a point is one unit.

struct Insets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static Insets all(double v) { return {v, v, v, v}; }
    static Insets symmetric(double horizontal, double vertical)
    {
        return {horizontal, vertical, horizontal, vertical};
    }
    double horizontal() const { return left + right; }
    double vertical() const { return top + bottom; }
};

struct Corners {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;

    static Corners all(double r) { return {r, r, r, r}; }
    static Corners top(double r) { return {r, r, 0, 0}; }
    static Corners bottom(double r) { return {0, 0, r, r}; }
    bool isSquare() const { return topLeft <= 0 && topRight <= 0 && bottomRight <= 0 && bottomLeft <= 0; }
};

// A rectangle with its own radius at each corner.
QPainterPath roundedPath(const QRectF &rect, const Corners &corners);

struct TextStyle {
    double size = 10;
    bool bold = false;
    QColor color = QColor(0x18, 0x18, 0x1b);
    double letterSpacing = 0; // points added between letters
    double lineSpacing = 0;   // points added between lines
    Qt::Alignment align = Qt::AlignLeft;
};

// One piece of page content. It is immutable once built, so a tree may be measured from several
// threads' documents at once only if each builds its own tree (nodes cache their measures).
class Node {
public:
    virtual ~Node() = default;
    // The width the node takes when nothing wraps.
    virtual double naturalWidth() const = 0;
    virtual double heightFor(double width) const = 0;
    virtual void paint(QPainter &painter, const QRectF &rect) const = 0;
};
using NodePtr = std::shared_ptr<const Node>;

// Text that wraps at word boundaries (inside a word when a word alone is too wide); "\n" breaks lines.
NodePtr text(const QString &content, const TextStyle &style = {});
// Empty space; in a row it is `width` wide, in a column `height` high.
NodePtr spacer(double width, double height);
inline NodePtr vspace(double height) { return spacer(0, height); }
inline NodePtr hspace(double width) { return spacer(width, 0); }
// A filled strip `thickness` high across the width it is given.
NodePtr rule(double thickness, const QColor &color);

enum class ImageFit {
    Contain, // the whole picture, scaled to fit and centred
    Cover,   // the box filled, the picture centred and cut
};
// A picture in a box of `size`; corners cut to `radius`. A null image paints nothing.
NodePtr image(const QImage &picture, QSizeF size, ImageFit fit = ImageFit::Contain, double radius = 0);
// A picture at its own pixels, scaled to fit `size` and centred, never resampled nor turned to JPEG:
// line art such as a signature. In a FlowDocument's PDF a grey picture is stored as one grey channel.
NodePtr losslessImage(const QImage &picture, QSizeF size);

struct BoxStyle {
    Insets padding{};
    QColor fill = Qt::transparent;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
    Corners corners{};
};
// The child inside padding, over a fill, within a border; the fill and border follow the corners.
NodePtr box(NodePtr child, const BoxStyle &style);
inline NodePtr padded(NodePtr child, const Insets &padding)
{
    return box(std::move(child), BoxStyle{.padding = padding});
}

// The child at exactly `width` (its natural width is that; a narrower room squeezes it).
NodePtr fixedWidth(NodePtr child, double width);

enum class CrossAlign { Stretch, Start, Center, End };

// Children stacked from top to bottom. Stretch gives each child the column's width; the others give
// a child its natural width (at most the column's) and place it.
NodePtr column(QList<NodePtr> children, CrossAlign align = CrossAlign::Stretch);

struct RowItem {
    NodePtr node;
    double flex = 0;   // above 0: a share of the width the others leave
    double width = -1; // 0 or more: exactly this wide
    RowItem(NodePtr n) : node(std::move(n)) {} // natural width
    RowItem(NodePtr n, double f, double w = -1) : node(std::move(n)), flex(f), width(w) {}
};
inline RowItem flexItem(NodePtr node, double flex = 1) { return RowItem(std::move(node), flex); }
inline RowItem fixedItem(NodePtr node, double width) { return RowItem(std::move(node), 0, width); }

enum class MainAlign {
    Start,
    SpaceBetween, // first at the left edge, last at the right edge, the space shared between
    End,
};
enum class VAlign { Top, Center, Bottom };

// Children side by side. Fixed items take their width, natural ones their natural width (shrunk
// in proportion when they do not fit, so their text wraps), flex items share the rest.
NodePtr row(QList<RowItem> items, VAlign valign = VAlign::Top, MainAlign main = MainAlign::Start);

} // namespace kestrel::pdf
