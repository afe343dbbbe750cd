/*
 * Lays out and paints a tree of nodes for PDF output; the functions at the end wrap the private
 * node classes and hand them out as shared pointers. Widths go down the tree and heights come
 * back: a parent settles a child's width, often from naturalWidth, asks heightFor at that width,
 * and passes paint a rectangle. Containers work out their children's widths again when painting,
 * by the same rules as when measuring, so the two agree without a stored layout. Only text
 * remembers measurements between calls: its natural width, and its height at the last width asked
 * for.
 */
#include "platform/pdf/box_layout.h"

#include "platform/pdf/gray_images.h"
#include "platform/pdf/pdf_fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace kestrel::pdf {

// Goes clockwise from the top edge. Each radius is cut to half the shorter side so that
// neighbouring arcs can't overlap: in a 100 by 20 rectangle, 15 becomes 10. Qt counts arc angles
// counter-clockwise from three o'clock, so the sweeps of −90 turn clockwise. A corner with no
// radius skips its arc, and the two edges simply meet.
QPainterPath roundedPath(const QRectF &rect, const Corners &corners)
{
    QPainterPath path;
    if (corners.isSquare()) {
        path.addRect(rect);
        return path;
    }
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const double tl = std::min(corners.topLeft, limit);
    const double tr = std::min(corners.topRight, limit);
    const double br = std::min(corners.bottomRight, limit);
    const double bl = std::min(corners.bottomLeft, limit);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    if (tr > 0)
        path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0)
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

namespace {

// Widths handed back by a measure are widened by this much, so laying out at exactly the natural
// width never wraps the last word for rounding's sake.
constexpr double kSlack = 0.01;

// Text that wraps to the width it is given. heightFor and paint both go through lay with the same
// font, device and options, so the lines painted are the ones that were measured. Empty content
// gives no paragraphs and takes no space, but an empty line inside the text stays a paragraph,
// because split keeps empty parts: "a\n\nb" makes three.
class TextNode final : public Node {
public:
    // Each "\n" starts a paragraph of its own; paragraphs are laid out one by one.
    TextNode(const QString &content, const TextStyle &style)
        : m_paragraphs(content.isEmpty() ? QStringList() : content.split(QLatin1Char('\n'))), m_style(style),
          m_font(pdfFont(style.size, style.bold, style.letterSpacing))
    {
    }

    double naturalWidth() const override
    {
        // Computed once per node, even if several threads ask together. The paragraphs, style and
        // font don't change after construction, so the result stays valid.
        std::call_once(m_naturalOnce, [this] {
            double widest = 0;
            for (const QString &paragraph : m_paragraphs) {
                QTextLayout layout(paragraph, m_font, measureDevice());
                layout.setTextOption(option(Qt::AlignLeft, QTextOption::NoWrap));
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    // With wrapping off and a practically endless line, each paragraph stays on
                    // one line and reports its full length.
                    line.setLineWidth(std::numeric_limits<float>::max() / 4);
                    widest = std::max(widest, line.naturalTextWidth());
                }
                layout.endLayout();
            }
            m_natural = m_paragraphs.isEmpty() ? 0 : widest + kSlack;
        });
        return m_natural;
    }

    double heightFor(double width) const override
    {
        if (m_paragraphs.isEmpty())
            return 0;
        // Containers ask for the same height when measuring and again when painting, so the last
        // answer is kept. The starting width of −1 is no real width, which makes the first call
        // compute.
        if (width == m_cachedWidth)
            return m_cachedHeight;
        double y = 0;
        bool first = true;
        for (const QString &paragraph : m_paragraphs) {
            QTextLayout layout(paragraph, m_font, measureDevice());
            y = lay(layout, width, y, first);
        }
        m_cachedWidth = width;
        m_cachedHeight = y;
        return y;
    }

    void paint(QPainter &painter, const QRectF &rect) const override
    {
        if (m_paragraphs.isEmpty())
            return;
        painter.setPen(m_style.color);
        double y = 0;
        bool first = true;
        for (const QString &paragraph : m_paragraphs) {
            QTextLayout layout(paragraph, m_font, measureDevice());
            y = lay(layout, rect.width(), y, first);
            // Each line's position already includes the height of the paragraphs before it, so
            // every paragraph is drawn from the same top left point.
            layout.draw(&painter, rect.topLeft());
        }
    }

private:
    QTextOption option(Qt::Alignment align, QTextOption::WrapMode wrap) const
    {
        QTextOption opt(align);
        opt.setWrapMode(wrap);
        // Design metrics don't depend on the resolution of a screen, which keeps line breaks the
        // same at print scale.
        opt.setUseDesignMetrics(true);
        return opt;
    }

    // Lays one paragraph out from `y` down and gives the y below it.
    double lay(QTextLayout &layout, double width, double y, bool &first) const
    {
        // Breaks between words where possible and inside a word only when it is wider than the
        // line, so a long word doesn't run out of its column.
        layout.setTextOption(option(m_style.align, QTextOption::WrapAtWordBoundaryOrAnywhere));
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0, width));
            // Spacing goes between lines only, and the caller's flag carries over from one
            // paragraph to the next, so just the very first line goes without. Three lines of
            // height 12 with a spacing of 2 end at 40.
            if (!first)
                y += m_style.lineSpacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
            first = false;
        }
        layout.endLayout();
        return y;
    }

    QStringList m_paragraphs;
    TextStyle m_style;
    QFont m_font;
    mutable std::once_flag m_naturalOnce;
    mutable double m_natural = 0;
    mutable double m_cachedWidth = -1;
    mutable double m_cachedHeight = 0;
};

// Takes up room and paints nothing. Its height is the same at any width, so a narrow parent can't
// make it taller.
class SpacerNode final : public Node {
public:
    SpacerNode(double w, double h) : m_width(w), m_height(h) {}
    double naturalWidth() const override { return m_width; }
    double heightFor(double) const override { return m_height; }
    void paint(QPainter &, const QRectF &) const override {}

private:
    double m_width;
    double m_height;
};

class RuleNode final : public Node {
public:
    RuleNode(double thickness, const QColor &color) : m_thickness(thickness), m_color(color) {}
    // A rule asks for no width of its own, so it never widens its parent and fills whatever it is
    // given. In a column it therefore needs the Stretch alignment; the others limit a child to its
    // natural width, here zero.
    double naturalWidth() const override { return 0; }
    double heightFor(double) const override { return m_thickness; }
    void paint(QPainter &painter, const QRectF &rect) const override
    {
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), m_thickness), m_color);
    }

private:
    double m_thickness;
    QColor m_color;
};

// A picture whose pixels must reach the PDF unchanged, so unlike ImageNode it is never scaled down
// beforehand. The grey pixels are extracted once, at construction, and decide which way paint
// goes.
class LosslessImageNode final : public Node {
public:
    LosslessImageNode(const QImage &picture, QSizeF size)
        : m_picture(picture), m_gray(grayPixels(picture)), m_size(size)
    {
    }
    double naturalWidth() const override { return m_size.width(); }
    double heightFor(double) const override { return m_size.height(); }
    void paint(QPainter &painter, const QRectF &rect) const override
    {
        if (m_picture.isNull())
            return;
        // The whole picture is fitted into the rectangle and centred, keeping its proportions: a
        // 100 by 100 picture in a 60 by 40 rectangle is drawn 40 by 40, starting 10 from the left.
        const QSizeF fitted = QSizeF(m_picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.x() + (rect.width() - fitted.width()) / 2,
                            rect.y() + (rect.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        if (!m_gray.isEmpty()) {
            GrayImages::draw(painter, target, m_picture.size(), m_gray);
            return;
        }
        painter.save();
        // Asks the PDF engine for lossless storage; without it the picture may be compressed as
        // JPEG.
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, m_picture);
        painter.restore();
    }

private:
    QImage m_picture;
    QByteArray m_gray;
    QSizeF m_size;
};

// A picture in a frame of fixed size, reduced once at construction and then painted as often as
// needed. The frame starts at the rectangle's top left corner and keeps its own size, even if the
// rectangle is larger or smaller.
class ImageNode final : public Node {
public:
    ImageNode(const QImage &picture, QSizeF size, ImageFit fit, double radius)
        : m_size(size), m_fit(fit), m_radius(radius)
    {
        // Three dots a point is sharp in print; a larger picture only makes the file bigger.
        const QSize most = (size * 3).toSize().expandedTo(QSize(1, 1));
        // Cover needs both sides to reach the limit, Contain needs both to stay within it. For a
        // 40 by 30 frame the limit is 120 by 90, so a 400 by 400 picture becomes 120 by 120 for
        // Cover and 90 by 90 for Contain.
        if (!picture.isNull() && (picture.width() > most.width() || picture.height() > most.height())) {
            const Qt::AspectRatioMode mode =
                fit == ImageFit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
            m_picture = picture.scaled(most, mode, Qt::SmoothTransformation);
        } else {
            m_picture = picture;
        }
    }
    double naturalWidth() const override { return m_size.width(); }
    double heightFor(double) const override { return m_size.height(); }
    void paint(QPainter &painter, const QRectF &rect) const override
    {
        if (m_picture.isNull())
            return;
        const QRectF frame(rect.topLeft(), m_size);
        const QSizeF source = m_picture.size();
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_radius > 0)
            painter.setClipPath(roundedPath(frame, Corners::all(m_radius)));
        if (m_fit == ImageFit::Contain) {
            const QSizeF fitted = source.scaled(m_size, Qt::KeepAspectRatio);
            const QRectF target(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2,
                                fitted.width(), fitted.height());
            painter.drawImage(target, m_picture);
        } else {
            // The part of the picture that covers the frame at the frame's proportions.
            const QSizeF cut = m_size.scaled(source, Qt::KeepAspectRatio);
            // The cut is centred, so equal strips are lost on opposite sides: from a 120 by 120
            // picture in a 40 by 30 frame, the middle 120 by 90 is used, starting 15 down.
            const QRectF from((source.width() - cut.width()) / 2, (source.height() - cut.height()) / 2, cut.width(),
                              cut.height());
            painter.drawImage(frame, m_picture, from);
        }
        painter.restore();
    }

private:
    QImage m_picture;
    QSizeF m_size;
    ImageFit m_fit;
    double m_radius;
};

// Adds padding, fill and border around an optional child; without one it is just its padding. The
// border takes no part in the measurements, so the padding has to leave room for it. Painting goes
// fill, child, border, which keeps the border on top of a child that reaches the edge.
class BoxNode final : public Node {
public:
    BoxNode(NodePtr child, const BoxStyle &style) : m_child(std::move(child)), m_style(style) {}
    double naturalWidth() const override
    {
        return (m_child ? m_child->naturalWidth() : 0) + m_style.padding.horizontal();
    }
    double heightFor(double width) const override
    {
        // Padding wider than the box would give the child a negative width, so it stops at zero.
        const double inner = std::max(0.0, width - m_style.padding.horizontal());
        return (m_child ? m_child->heightFor(inner) : 0) + m_style.padding.vertical();
    }
    void paint(QPainter &painter, const QRectF &rect) const override
    {
        if (m_style.fill.alpha() > 0) {
            if (m_style.corners.isSquare())
                painter.fillRect(rect, m_style.fill);
            else
                painter.fillPath(roundedPath(rect, m_style.corners), m_style.fill);
        }
        if (m_child) {
            const Insets &p = m_style.padding;
            m_child->paint(painter, rect.adjusted(p.left, p.top, -p.right, -p.bottom));
        }
        if (m_style.borderWidth > 0 && m_style.borderColor.alpha() > 0) {
            // A pen draws half its width on each side of the path. Moving the path in by that half
            // keeps the border inside the box, and radii shrink by as much so that the outer edge
            // follows the fill: a border of 2 on a radius of 8 is drawn 1 further in with a radius
            // of 7.
            const double half = m_style.borderWidth / 2;
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(m_style.borderColor, m_style.borderWidth));
            painter.setBrush(Qt::NoBrush);
            Corners inner = m_style.corners;
            inner.topLeft = std::max(0.0, inner.topLeft - half);
            inner.topRight = std::max(0.0, inner.topRight - half);
            inner.bottomRight = std::max(0.0, inner.bottomRight - half);
            inner.bottomLeft = std::max(0.0, inner.bottomLeft - half);
            painter.drawPath(roundedPath(rect.adjusted(half, half, -half, -half), inner));
            painter.restore();
        }
    }

private:
    NodePtr m_child;
    BoxStyle m_style;
};

// Reports the set width as its natural width, whatever the child would like, but gives way when
// the parent has less. The child is painted at the height it needs for that width, not stretched
// to the rectangle's height.
class FixedWidthNode final : public Node {
public:
    FixedWidthNode(NodePtr child, double width) : m_child(std::move(child)), m_width(width) {}
    double naturalWidth() const override { return m_width; }
    double heightFor(double width) const override { return m_child->heightFor(std::min(width, m_width)); }
    void paint(QPainter &painter, const QRectF &rect) const override
    {
        const double w = std::min(rect.width(), m_width);
        m_child->paint(painter, QRectF(rect.left(), rect.top(), w, m_child->heightFor(w)));
    }

private:
    NodePtr m_child;
    double m_width;
};

// Stacks its children from top to bottom with no gap; space between them comes from spacers or
// padding. Null children are dropped at construction, so the loops can use each pointer unchecked.
class ColumnNode final : public Node {
public:
    ColumnNode(QList<NodePtr> children, CrossAlign align) : m_children(std::move(children)), m_align(align)
    {
        m_children.removeAll(nullptr);
    }
    double naturalWidth() const override
    {
        double widest = 0;
        for (const NodePtr &child : m_children)
            widest = std::max(widest, child->naturalWidth());
        return widest;
    }
    double heightFor(double width) const override
    {
        double height = 0;
        for (const NodePtr &child : m_children)
            height += child->heightFor(childWidth(*child, width));
        return height;
    }
    void paint(QPainter &painter, const QRectF &rect) const override
    {
        double y = rect.top();
        for (const NodePtr &child : m_children) {
            const double w = childWidth(*child, rect.width());
            const double h = child->heightFor(w);
            double x = rect.left();
            if (m_align == CrossAlign::Center)
                x += (rect.width() - w) / 2;
            else if (m_align == CrossAlign::End)
                x += rect.width() - w;
            child->paint(painter, QRectF(x, y, w, h));
            y += h;
        }
    }

private:
    // Shared by heightFor and paint, which must use the same width or wrapped text would be
    // painted at another height than was reserved. Stretch hands on the full width; the other
    // alignments leave a child narrower when it needs less, and that is the room paint uses to
    // centre it or push it to the end.
    double childWidth(const Node &child, double width) const
    {
        return m_align == CrossAlign::Stretch ? width : std::min(width, child.naturalWidth());
    }

    QList<NodePtr> m_children;
    CrossAlign m_align;
};

// Places its items side by side. An item with a width of zero or more is fixed, otherwise one with
// a positive flex shares the leftover space, and the rest get their natural width. Items without a
// node are dropped at construction.
class RowNode final : public Node {
public:
    RowNode(QList<RowItem> items, VAlign valign, MainAlign main)
        : m_items(std::move(items)), m_valign(valign), m_main(main)
    {
        m_items.removeIf([](const RowItem &item) { return !item.node; });
    }
    double naturalWidth() const override
    {
        double total = 0;
        // Flexible items count with their natural width here, although widthsFor later gives them
        // a share of what is left.
        for (const RowItem &item : m_items)
            total += item.width >= 0 ? item.width : item.node->naturalWidth();
        return total;
    }
    double heightFor(double width) const override
    {
        const QList<double> widths = widthsFor(width);
        double tallest = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i)
            tallest = std::max(tallest, m_items[i].node->heightFor(widths[i]));
        return tallest;
    }
    void paint(QPainter &painter, const QRectF &rect) const override
    {
        const QList<double> widths = widthsFor(rect.width());
        double used = 0;
        for (double w : widths)
            used += w;
        // Once a flexible item has taken up the leftover width, nothing is free and the main
        // alignment has no effect. Otherwise, three items using 120 of 200 under SpaceBetween get
        // gaps of 40. A single item has no gap to widen and stays at the left.
        const double free = std::max(0.0, rect.width() - used);
        double gap = 0;
        double x = rect.left();
        if (m_main == MainAlign::SpaceBetween && m_items.size() > 1)
            gap = free / double(m_items.size() - 1);
        else if (m_main == MainAlign::End)
            x += free;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            const double h = m_items[i].node->heightFor(widths[i]);
            double y = rect.top();
            if (m_valign == VAlign::Center)
                y += (rect.height() - h) / 2;
            else if (m_valign == VAlign::Bottom)
                y += rect.height() - h;
            m_items[i].node->paint(painter, QRectF(x, y, widths[i], h));
            x += widths[i] + gap;
        }
    }

private:
    // Fixed widths are served first, then natural ones, then flexible ones. Fixed items are never
    // shrunk, so they can add up to more than the row has, and the others then get zero.
    QList<double> widthsFor(double width) const
    {
        QList<double> widths(m_items.size(), 0);
        double fixed = 0;
        double natural = 0;
        double flex = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            const RowItem &item = m_items[i];
            if (item.width >= 0) {
                widths[i] = item.width;
                fixed += item.width;
            } else if (item.flex > 0) {
                flex += item.flex;
            } else {
                widths[i] = item.node->naturalWidth();
                natural += widths[i];
            }
        }
        const double forNatural = std::max(0.0, width - fixed);
        // Natural items shrink in proportion when they don't fit: in a row of 200 with 50 fixed,
        // two items of 100 are scaled by 0.75 to 75 each, and nothing is left for flexible ones.
        if (natural > forNatural && natural > 0) {
            const double scale = forNatural / natural;
            for (qsizetype i = 0; i < m_items.size(); ++i)
                if (m_items[i].width < 0 && m_items[i].flex <= 0)
                    widths[i] *= scale;
            natural = forNatural;
        }
        // With 300 to fill, 60 fixed and 40 natural, 200 remains, and flex values of 1 and 3 get
        // 50 and 150.
        const double rest = std::max(0.0, width - fixed - natural);
        if (flex > 0)
            for (qsizetype i = 0; i < m_items.size(); ++i)
                if (m_items[i].width < 0 && m_items[i].flex > 0)
                    widths[i] = rest * m_items[i].flex / flex;
        return widths;
    }

    QList<RowItem> m_items;
    VAlign m_valign;
    MainAlign m_main;
};

} // namespace

NodePtr text(const QString &content, const TextStyle &style)
{
    return std::make_shared<TextNode>(content, style);
}

NodePtr spacer(double width, double height)
{
    return std::make_shared<SpacerNode>(width, height);
}

NodePtr rule(double thickness, const QColor &color)
{
    return std::make_shared<RuleNode>(thickness, color);
}

NodePtr image(const QImage &picture, QSizeF size, ImageFit fit, double radius)
{
    return std::make_shared<ImageNode>(picture, size, fit, radius);
}

NodePtr losslessImage(const QImage &picture, QSizeF size)
{
    return std::make_shared<LosslessImageNode>(picture, size);
}

NodePtr box(NodePtr child, const BoxStyle &style)
{
    return std::make_shared<BoxNode>(std::move(child), style);
}

NodePtr fixedWidth(NodePtr child, double width)
{
    return std::make_shared<FixedWidthNode>(std::move(child), width);
}

NodePtr column(QList<NodePtr> children, CrossAlign align)
{
    return std::make_shared<ColumnNode>(std::move(children), align);
}

NodePtr row(QList<RowItem> items, VAlign valign, MainAlign main)
{
    return std::make_shared<RowNode>(std::move(items), valign, main);
}

} // namespace kestrel::pdf
