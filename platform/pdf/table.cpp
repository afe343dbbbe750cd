/*
 * Lays out and paints a table in pieces, each a run of rows with or without the header and closing
 * bar. Column widths are settled first, partly from the cells' natural widths; line heights follow
 * by asking the cells how tall they are at their column's inner width, and painting walks the same
 * numbers from top to bottom. Widths and line heights are cached for one table width at a time in
 * mutable members, so measuring and then painting at one width share the work.
 */
#include "platform/pdf/table.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrel::pdf {

Table::Table(QList<TableColumn> columns, std::optional<TableRow> header, QList<TableRow> rows, TableStyle style)
    : m_columns(std::move(columns)), m_header(std::move(header)), m_rows(std::move(rows)), m_style(style)
{
}

// Fixed columns are served first, then content columns, and flexible ones divide the remainder. If
// the fixed columns alone exceed `width`, they keep their size and the others get 0.
QList<double> Table::columnWidths(double width) const
{
    const qsizetype n = m_columns.size();
    QList<double> widths(n, 0);
    QList<double> wanted(n, 0);
    double fixed = 0;
    double flex = 0;
    QList<qsizetype> content;
    for (qsizetype c = 0; c < n; ++c) {
        const TableColumn &col = m_columns[c];
        if (col.sizing == TableColumn::Sizing::Fixed) {
            widths[c] = col.value;
            fixed += col.value;
        } else if (col.sizing == TableColumn::Sizing::Flex) {
            flex += col.value;
        } else {
            // The widest cell counts with its padding, because the width settled here is the whole
            // column's and the padding is taken off again when the cell is laid out.
            double widest = 0;
            auto measure = [&](const TableRow &line, const Insets &padding) {
                if (c < line.cells.size() && line.cells[c])
                    widest = std::max(widest, line.cells[c]->naturalWidth() + padding.horizontal());
            };
            if (m_header)
                measure(*m_header, m_style.headerPadding);
            for (const TableRow &r : m_rows)
                measure(r, m_style.cellPadding);
            wanted[c] = widest;
            content.append(c);
        }
    }
    // Content columns narrower than a fair share keep their width; the wide ones share what is left
    // equally, so one long cell wraps instead of pushing the table off the page.
    double left = std::max(0.0, width - fixed);
    QList<qsizetype> open = content;
    bool settled = false;
    // Each column that fits raises or keeps the fair share of the rest, so the search starts again
    // after every removal. With 300 to share and wishes of 50, 200 and 400, the share is 100 and
    // the first column takes 50; the other two then have a share of 125, neither fits, and both
    // get 125.
    while (!open.isEmpty() && !settled) {
        const double fair = left / double(open.size());
        settled = true;
        for (qsizetype i = 0; i < open.size(); ++i) {
            if (wanted[open[i]] <= fair) {
                widths[open[i]] = wanted[open[i]];
                left -= wanted[open[i]];
                open.removeAt(i);
                settled = false;
                break;
            }
        }
    }
    if (!open.isEmpty()) {
        // Columns still open want more than their share, so they use up all that is left and
        // flexible columns end at 0.
        for (qsizetype c : open)
            widths[c] = left / double(open.size());
        left = 0;
    }
    if (flex > 0) {
        // With 90 left, shares of 1 and 2 give 30 and 60.
        for (qsizetype c = 0; c < n; ++c)
            if (m_columns[c].sizing == TableColumn::Sizing::Flex)
                widths[c] = left * m_columns[c].value / flex;
    } else if (!content.isEmpty() && left > 0) {
        // Without a flexible column the content columns take the spare width alike.
        for (qsizetype c : content)
            widths[c] += left / double(content.size());
    }
    return widths;
}

// Heights depend on the column widths, so a new width drops them too. Call this before reading
// `m_rowHeights`, which has no entries until the first call sizes it. The key is the width alone:
// a cell that changed size afterwards would keep its old height here. The returned reference shows
// new values once another width is asked for.
const QList<double> &Table::widthsCached(double width) const
{
    if (width != m_widthsFor) {
        m_widths = columnWidths(width);
        m_widthsFor = width;
        m_rowHeights = QList<double>(m_rows.size(), -1);
        m_headerHeight = -1;
    }
    return m_widths;
}

// The tallest cell sets the height of the line. Cells beyond the last column are ignored, and a
// line without cells is as high as its padding.
double Table::lineHeight(const TableRow &line, const Insets &padding, const QList<double> &widths) const
{
    double tallest = 0;
    for (qsizetype c = 0; c < widths.size() && c < line.cells.size(); ++c) {
        if (!line.cells[c])
            continue;
        const double inner = std::max(0.0, widths[c] - padding.horizontal());
        tallest = std::max(tallest, line.cells[c]->heightFor(inner));
    }
    return tallest + padding.vertical();
}

double Table::headerHeight(double width) const
{
    if (!m_header)
        return 0;
    const QList<double> &widths = widthsCached(width);
    // The cached height includes the rule under the header, which paintPiece takes off again to
    // get the band the cells sit in.
    if (m_headerHeight < 0)
        m_headerHeight = lineHeight(*m_header, m_style.headerPadding, widths) + m_style.headerRuleWidth;
    return m_headerHeight;
}

double Table::rowHeight(int index, double width) const
{
    const QList<double> &widths = widthsCached(width);
    if (m_rowHeights[index] < 0)
        m_rowHeights[index] = lineHeight(m_rows[index], m_style.cellPadding, widths);
    return m_rowHeights[index];
}

double Table::outerFrameRoom() const
{
    const bool framed = m_style.outerFrameWidth > 0 && m_style.outerFrameColor.alpha() > 0;
    return framed ? m_style.outerFrameWidth + m_style.outerFrameMargin : 0;
}

// `outerWidth` includes the outer frame, while the row and header heights are asked for at the
// width inside it. Dividers stand only between rows of the same piece: three rows of 20 with a
// divider of 1 make 62. paintPiece must advance by these same amounts, or the outer frame will not
// fit the rows.
double Table::pieceHeight(int from, int to, double outerWidth, bool withHeader, bool closing) const
{
    const double room = outerFrameRoom();
    const double width = outerWidth - 2 * room;
    double height = 2 * room + (withHeader ? headerHeight(width) : 0);
    for (int i = from; i < to; ++i) {
        height += rowHeight(i, width);
        if (i + 1 < to)
            height += m_style.dividerWidth;
    }
    if (closing)
        height += m_style.closingBarWidth;
    return height;
}

void Table::paintLine(QPainter &painter, const TableRow &line, const Insets &padding, const QList<double> &widths,
                      double x, double y, double height, bool header) const
{
    for (qsizetype c = 0; c < widths.size(); ++c) {
        if (c < line.cells.size() && line.cells[c]) {
            const NodePtr &cell = line.cells[c];
            const double inner = std::max(0.0, widths[c] - padding.horizontal());
            // The natural width only decides how far the cell can shrink; the height is measured
            // at the full inner width, as lineHeight does, so the cell fits the line height found
            // there.
            const double w = std::min(inner, cell->naturalWidth());
            const double h = cell->heightFor(inner);
            // A cell narrower than its column sits by the column's alignment; a wider one wraps
            // across the whole column.
            double cx = x + padding.left;
            const double cw = w < inner ? w : inner;
            if (w < inner) {
                const Qt::Alignment align =
                    header && m_style.headerAlign ? *m_style.headerAlign : m_columns[c].align;
                // In an inner width of 100, a cell 40 wide moves right by 60 when right-aligned
                // and by 30 when centred. Any other alignment leaves it at the left padding.
                if (align & Qt::AlignRight)
                    cx += inner - w;
                else if (align & Qt::AlignHCenter)
                    cx += (inner - w) / 2;
            }
            double cy = y + padding.top;
            // This is the height of the line's tallest cell, so shorter ones have space to move
            // in. With a room of 20, a cell 12 high moves down by 4 when centred and by 8 at the
            // bottom.
            const double room = height - padding.vertical();
            if (m_style.cellAlign == VAlign::Center)
                cy += (room - h) / 2;
            else if (m_style.cellAlign == VAlign::Bottom)
                cy += room - h;
            cell->paint(painter, QRectF(cx, cy, cw, h));
        }
        // The position moves on for a missing cell too, which keeps later cells in their own
        // columns.
        x += widths[c];
    }
}

// `outerRect` should be as high as pieceHeight gives for the same arguments: the outer frame
// follows that rectangle, while rows, column dividers and border follow the heights added up in
// `y`.
void Table::paintPiece(QPainter &painter, const QRectF &outerRect, int from, int to, bool withHeader, bool closing) const
{
    const double room = outerFrameRoom();
    if (room > 0) {
        // A pen paints half its width on each side of the line, so moving the line in by half
        // keeps the whole stroke inside `outerRect`.
        const double half = m_style.outerFrameWidth / 2;
        painter.save();
        painter.setPen(QPen(m_style.outerFrameColor, m_style.outerFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outerRect.adjusted(half, half, -half, -half));
        painter.restore();
    }
    const QRectF rect = outerRect.adjusted(room, room, -room, -room);
    const double width = rect.width();
    const QList<double> widths = widthsCached(width);
    double y = rect.top();
    if (withHeader && m_header) {
        // The rule gets its own strip below, so the fill and the cells keep to the height without
        // it.
        const double h = headerHeight(width) - m_style.headerRuleWidth;
        const QRectF band(rect.left(), y, width, h);
        if (m_style.headerFill.alpha() > 0) {
            if (m_style.headerCorners.isSquare())
                painter.fillRect(band, m_style.headerFill);
            else
                painter.fillPath(roundedPath(band, m_style.headerCorners), m_style.headerFill);
        }
        paintLine(painter, *m_header, m_style.headerPadding, widths, rect.left(), y, h, true);
        y += h;
        if (m_style.headerRuleWidth > 0) {
            painter.fillRect(QRectF(rect.left(), y, width, m_style.headerRuleWidth), m_style.headerRuleColor);
            y += m_style.headerRuleWidth;
        }
    }
    for (int i = from; i < to; ++i) {
        const double h = rowHeight(i, width);
        const TableRow &line = m_rows[i];
        // The fill goes down before the cells, which would otherwise be covered by it.
        if (line.fill.alpha() > 0)
            painter.fillRect(QRectF(rect.left(), y, width, h), line.fill);
        paintLine(painter, line, m_style.cellPadding, widths, rect.left(), y, h);
        y += h;
        if (i + 1 < to && m_style.dividerWidth > 0) {
            painter.fillRect(QRectF(rect.left(), y, width, m_style.dividerWidth), m_style.dividerColor);
            y += m_style.dividerWidth;
        }
    }
    if (closing && m_style.closingBarWidth > 0) {
        painter.fillRect(QRectF(rect.left(), y, width, m_style.closingBarWidth), m_style.closingBarColor);
        y += m_style.closingBarWidth;
    }
    // By now `y` is the bottom of the piece, so the lines run through header, rows and closing
    // bar. They come after the row fills to stay visible, and each is centred on the boundary
    // between two columns.
    if (m_style.columnDividerWidth > 0 && m_style.columnDividerColor.alpha() > 0) {
        double x = rect.left();
        for (qsizetype c = 0; c + 1 < widths.size(); ++c) {
            x += widths[c];
            painter.fillRect(QRectF(x - m_style.columnDividerWidth / 2, rect.top(), m_style.columnDividerWidth,
                                    y - rect.top()),
                             m_style.columnDividerColor);
        }
    }
    // The border is drawn last, over the fills and dividers, and half its width inside the piece's
    // edge.
    if (m_style.borderWidth > 0 && m_style.borderColor.alpha() > 0) {
        const double half = m_style.borderWidth / 2;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_style.borderColor, m_style.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedPath(QRectF(rect.left(), rect.top(), width, y - rect.top())
                                         .adjusted(half, half, -half, -half),
                                     m_style.frameCorners));
        painter.restore();
    }
}

// The width at which the content needs no shrinking. A flexible column has no width of its own, so
// it counts like a content column, by its widest padded cell.
double Table::naturalWidth() const
{
    double total = 0;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        const TableColumn &col = m_columns[c];
        if (col.sizing == TableColumn::Sizing::Fixed) {
            total += col.value;
            continue;
        }
        double widest = 0;
        if (m_header && c < m_header->cells.size() && m_header->cells[c])
            widest = m_header->cells[c]->naturalWidth() + m_style.headerPadding.horizontal();
        for (const TableRow &r : m_rows)
            if (c < r.cells.size() && r.cells[c])
                widest = std::max(widest, r.cells[c]->naturalWidth() + m_style.cellPadding.horizontal());
        total += widest;
    }
    return total + 2 * outerFrameRoom();
}

// As a single node the table is one piece with all its rows, its header and the closing bar. paint
// passes the same choices, so the height given here is the height painted.
double Table::heightFor(double width) const
{
    return pieceHeight(0, rowCount(), width, hasHeader(), true);
}

void Table::paint(QPainter &painter, const QRectF &rect) const
{
    paintPiece(painter, rect, 0, rowCount(), hasHeader(), true);
}

} // namespace kestrel::pdf
