#pragma once

#include "platform/pdf/box_layout.h"

#include <QColor>
#include <QList>

#include <optional>

namespace kestrel::pdf {

struct TableColumn {
    enum class Sizing {
        Fixed,   // exactly `value` points
        Flex,    // a share (`value`) of what the other columns leave
        Content, // as wide as its widest cell, shrunk with the other content columns when they do not fit
    };
    Sizing sizing = Sizing::Flex;
    double value = 1;
    Qt::Alignment align = Qt::AlignLeft; // where a cell narrower than the column sits

    static TableColumn fixed(double width, Qt::Alignment align = Qt::AlignLeft)
    {
        return {Sizing::Fixed, width, align};
    }
    static TableColumn flex(double share = 1, Qt::Alignment align = Qt::AlignLeft)
    {
        return {Sizing::Flex, share, align};
    }
    static TableColumn content(Qt::Alignment align = Qt::AlignLeft) { return {Sizing::Content, 0, align}; }
};

struct TableRow {
    QList<NodePtr> cells; // one a column; a missing cell is empty
    QColor fill = Qt::transparent;
};

struct TableStyle {
    Insets cellPadding = Insets::symmetric(10, 8);
    Insets headerPadding = Insets::symmetric(10, 8);
    VAlign cellAlign = VAlign::Center;
    QColor headerFill = Qt::transparent;
    Corners headerCorners{};
    // A frame around every piece of the table, on every page.
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
    Corners frameCorners{};
    // A line under the header row, on every piece that shows it.
    QColor headerRuleColor = Qt::transparent;
    double headerRuleWidth = 0;
    // A line between body rows.
    QColor dividerColor = Qt::transparent;
    double dividerWidth = 0;
    // A bar under the last row of the table (not under the piece ending a page).
    QColor closingBarColor = Qt::transparent;
    double closingBarWidth = 0;
    bool repeatHeader = true;
    // Lines between columns, through the header and every row.
    QColor columnDividerColor = Qt::transparent;
    double columnDividerWidth = 0;
    // Where header cells narrower than their column sit; none: the column's alignment.
    std::optional<Qt::Alignment> headerAlign{};
    // A square frame standing `outerFrameMargin` outside every piece of the table, on every page; the
    // table keeps to the room inside it.
    QColor outerFrameColor = Qt::transparent;
    double outerFrameWidth = 0;
    double outerFrameMargin = 0;
};

// A table whose rows are never split. On its own it is one node; a flowing document lays it out
// row by row across pages, each piece with its header row (when `repeatHeader`) and frame.
class Table final : public Node {
public:
    Table(QList<TableColumn> columns, std::optional<TableRow> header, QList<TableRow> rows, TableStyle style = {});

    QList<double> columnWidths(double width) const;
    int rowCount() const { return int(m_rows.size()); }
    bool hasHeader() const { return m_header.has_value(); }
    bool repeatsHeader() const { return m_style.repeatHeader; }
    double headerHeight(double width) const;
    double rowHeight(int index, double width) const;
    // Height of rows [from, to) with the header when `withHeader`, the closing bar when `closing`.
    double pieceHeight(int from, int to, double width, bool withHeader, bool closing) const;
    // Room the outer frame takes on each side of a piece (0 without one).
    double outerFrameRoom() const;
    void paintPiece(QPainter &painter, const QRectF &rect, int from, int to, bool withHeader, bool closing) const;

    double naturalWidth() const override;
    double heightFor(double width) const override;
    void paint(QPainter &painter, const QRectF &rect) const override;

private:
    double lineHeight(const TableRow &line, const Insets &padding, const QList<double> &widths) const;
    void paintLine(QPainter &painter, const TableRow &line, const Insets &padding, const QList<double> &widths,
                   double x, double y, double height, bool header = false) const;
    const QList<double> &widthsCached(double width) const;

    QList<TableColumn> m_columns;
    std::optional<TableRow> m_header;
    QList<TableRow> m_rows;
    TableStyle m_style;
    mutable double m_widthsFor = -1;
    mutable QList<double> m_widths;
    mutable QList<double> m_rowHeights; // for m_widthsFor; -1 until measured
    mutable double m_headerHeight = -1;
};

} // namespace kestrel::pdf
