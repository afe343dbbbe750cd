#pragma once

#include "platform/pdf/box_layout.h"
#include "platform/pdf/table.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;

namespace kestrel::pdf {

// A4 upright in points.
inline QSizeF a4Size()
{
    return {595.28, 841.89};
}

struct PageContext {
    int pageNumber = 1; // from 1
    int pageCount = 1;  // 0 while pages are still being counted
    QSizeF pageSize = a4Size();
};

struct PdfInfo {
    QString title;
    QString creator;
};

// Content that flows from page to page. Blocks are placed top to bottom between each page's header
// and footer; a block never splits: one that does not fit the rest of the page starts the next.
// A table splits between rows only. A block marked `keepWithNext` moves with the start of the
// block after it. The gap above a block (`margin.top`) is dropped at the top of a page after the first.
class FlowDocument {
public:
    using Painter = std::function<void(QPainter &, const PageContext &)>;
    using Builder = std::function<NodePtr(const PageContext &)>;

    explicit FlowDocument(QSizeF pageSize = a4Size());

    // Painted first on every page: grounds, bars, watermarks.
    void setBackground(Painter painter) { m_background = std::move(painter); }
    // At the top of every page; may give none. Its height may change with the page number.
    void setHeader(Builder builder) { m_header = std::move(builder); }
    // At the bottom of every page. Built once with pageCount 0 to measure, then with the real count.
    void setFooter(Builder builder) { m_footer = std::move(builder); }

    void addBlock(NodePtr node, Insets margin = {}, bool keepWithNext = false);
    void addTable(std::shared_ptr<const Table> table, Insets margin = {}, bool keepWithNext = false);

    // Lays the blocks out (once) and gives the number of pages; at least one.
    int pageCount() const;
    // Paints page `index` (from 0) onto a painter whose units are points.
    void paintPage(QPainter &painter, int index) const;
    // The whole document as a PDF: text stays text, the fonts are embedded.
    QByteArray toPdf(const PdfInfo &info = {}) const;

private:
    struct Block {
        NodePtr node;
        std::shared_ptr<const Table> table;
        Insets margin;
        bool keepWithNext = false;
    };
    struct Placement {
        int block = 0;
        int from = 0; // table rows [from, to)
        int to = 0;
        bool closing = false;
        QRectF rect;
    };
    struct Page {
        QList<Placement> placements;
    };

    void layout() const;
    double blockWidth(const Block &block) const;
    double leadHeight(int index) const; // a block's least start: the whole block, or a table's header and first row

    QSizeF m_pageSize;
    Painter m_background;
    Builder m_header;
    Builder m_footer;
    QList<Block> m_blocks;
    mutable bool m_laidOut = false;
    mutable QList<Page> m_pages;
};

} // namespace kestrel::pdf
