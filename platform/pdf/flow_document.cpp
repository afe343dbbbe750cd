/*
 * Collects nodes and tables as blocks, assigns them to pages, and paints those pages onto a
 * painter or into PDF bytes. Layout runs on demand and is cached: adding content clears the cache,
 * while pageCount, paintPage and toPdf fill it first. It records one placement per node or table
 * piece, and painting replays these rectangles without measuring the blocks again. The header and
 * footer builders run in both phases, so they should be set before the first layout and give the
 * same height in each.
 */
#include "platform/pdf/flow_document.h"

#include "platform/pdf/gray_images.h"
#include "platform/pdf/pdf_fonts.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <optional>

namespace kestrel::pdf {

FlowDocument::FlowDocument(QSizeF pageSize) : m_pageSize(pageSize) {}

// Exactly one of node and table is set in a stored block; layout and painting choose their branch
// by testing the table. A null node adds nothing and leaves the cached layout valid.
void FlowDocument::addBlock(NodePtr node, Insets margin, bool keepWithNext)
{
    if (!node)
        return;
    m_blocks.append(Block{std::move(node), nullptr, margin, keepWithNext});
    m_laidOut = false;
}

void FlowDocument::addTable(std::shared_ptr<const Table> table, Insets margin, bool keepWithNext)
{
    if (!table)
        return;
    m_blocks.append(Block{nullptr, std::move(table), margin, keepWithNext});
    m_laidOut = false;
}

double FlowDocument::blockWidth(const Block &block) const
{
    // Margins wider than the page give 0 rather than a negative width.
    return std::max(0.0, m_pageSize.width() - block.margin.horizontal());
}

double FlowDocument::leadHeight(int index) const
{
    const Block &block = m_blocks[index];
    const double width = blockWidth(block);
    if (block.table) {
        // A table without rows asks for the empty piece [0, 0), which also counts as closing.
        const int rows = std::min(1, block.table->rowCount());
        return block.table->pieceHeight(0, rows, width, block.table->hasHeader(), rows == block.table->rowCount());
    }
    return block.node->heightFor(width);
}

void FlowDocument::layout() const
{
    if (m_laidOut)
        return;
    m_pages.clear();
    // The first page exists before any block is placed, so an empty document still has one page.
    m_pages.append(Page{});

    double footerHeight = 0;
    if (m_footer) {
        // Measured once, as page 1 with an unknown count; this height sets the same lower limit
        // for all pages.
        PageContext probe{1, 0, m_pageSize};
        if (NodePtr footer = m_footer(probe))
            footerHeight = footer->heightFor(m_pageSize.width());
    }
    auto headerHeight = [&](int pageIndex) {
        if (!m_header)
            return 0.0;
        PageContext probe{pageIndex + 1, 0, m_pageSize};
        NodePtr header = m_header(probe);
        return header ? header->heightFor(m_pageSize.width()) : 0.0;
    };

    double y = headerHeight(0);
    double bottom = m_pageSize.height() - footerHeight;
    // At the top of a page nothing moves on (it would not fit the next page either); the gap above
    // a block is kept on the first page and dropped where a block continues the flow on a new one.
    bool pageTop = true;
    // Differs from pageTop on the first page alone, where the gap is kept although nothing has
    // been placed yet.
    bool dropGap = false;
    auto newPage = [&] {
        m_pages.append(Page{});
        y = headerHeight(int(m_pages.size()) - 1);
        pageTop = true;
        dropGap = true;
    };
    // What a run of blocks tied by keepWithNext needs from `index` on, up to the first block of the
    // next one it must start with.
    auto tiedHeight = [&](int index, double gapAtStart) {
        // A 20 point heading with 6 below it, tied to a table with 4 above and a 40 point lead,
        // needs 20 + 6 + 4 + 40 = 70, plus its own gap.
        double need = gapAtStart + leadHeight(index) + m_blocks[index].margin.bottom;
        int i = index;
        while (m_blocks[i].keepWithNext && i + 1 < m_blocks.size()) {
            ++i;
            need += m_blocks[i].margin.top + leadHeight(i);
            if (!m_blocks[i].table)
                need += m_blocks[i].margin.bottom;
            // A table can split after its first row, so its lead ends the run, and its bottom
            // margin is not needed yet.
            if (m_blocks[i].table)
                break;
        }
        return need;
    };

    for (int b = 0; b < m_blocks.size(); ++b) {
        const Block &block = m_blocks[b];
        const double width = blockWidth(block);
        double gap = dropGap ? 0 : block.margin.top;
        // A run taller than a page moves on once at most: at the top its first block is placed
        // regardless, and the following blocks are then tested on their own.
        if (!pageTop && y + tiedHeight(b, gap) > bottom) {
            newPage();
            gap = 0;
        }
        if (!block.table) {
            const double h = block.node->heightFor(width);
            m_pages.last().placements.append(Placement{b, 0, 0, true, QRectF(block.margin.left, y + gap, width, h)});
            y += gap + h + block.margin.bottom;
            pageTop = false;
            dropGap = false;
            continue;
        }
        const Table &table = *block.table;
        const int rows = table.rowCount();
        int from = 0;
        // The body runs once even with no rows, so such a table still gets a placement.
        do {
            const bool withHeader = table.hasHeader() && (from == 0 || table.repeatsHeader());
            int to = from;
            // Rows while they fit; always at least one, so a row taller than a page still moves on.
            while (to < rows) {
                const bool last = to + 1 == rows;
                const double h = table.pieceHeight(from, to + 1, width, withHeader, last);
                // With 100 points left and pieces of one, two and three rows measuring 50, 80 and
                // 110, the third row stops the loop and two are placed. The bottom margin counts
                // only with the last row, which may therefore move on alone.
                if (to > from && y + gap + h + (last ? block.margin.bottom : 0) > bottom)
                    break;
                ++to;
            }
            const bool closing = to == rows;
            const double h = table.pieceHeight(from, to, width, withHeader, closing);
            m_pages.last().placements.append(
                Placement{b, from, to, closing, QRectF(block.margin.left, y + gap, width, h)});
            y += gap + h;
            pageTop = false;
            dropGap = false;
            from = to;
            if (from < rows) {
                newPage();
                gap = 0;
            }
        } while (from < rows);
        y += block.margin.bottom;
    }
    m_laidOut = true;
}

int FlowDocument::pageCount() const
{
    layout();
    return int(m_pages.size());
}

// `index` must be below pageCount(); it is not checked here.
void FlowDocument::paintPage(QPainter &painter, int index) const
{
    layout();
    const PageContext context{index + 1, int(m_pages.size()), m_pageSize};
    const QRectF page(QPointF(0, 0), m_pageSize);
    if (m_background)
        m_background(painter, context);
    double top = 0;
    if (m_header) {
        if (NodePtr header = m_header(context)) {
            top = header->heightFor(page.width());
            header->paint(painter, QRectF(0, 0, page.width(), top));
        }
    }
    double footerTop = page.height();
    NodePtr footer = m_footer ? m_footer(context) : nullptr;
    if (footer)
        footerTop -= footer->heightFor(page.width());
    painter.save();
    // A block taller than a whole page is cut at the footer rather than drawn over it.
    painter.setClipRect(QRectF(0, top, page.width(), std::max(0.0, footerTop - top)));
    for (const Placement &placed : m_pages[index].placements) {
        const Block &block = m_blocks[placed.block];
        if (block.table) {
            // Must match the condition in layout(), since the rectangle's height was measured with
            // or without the header accordingly.
            const bool withHeader = block.table->hasHeader() && (placed.from == 0 || block.table->repeatsHeader());
            block.table->paintPiece(painter, placed.rect, placed.from, placed.to, withHeader, placed.closing);
        } else {
            block.node->paint(painter, placed.rect);
        }
    }
    // Lifts the clip, which would otherwise cut the footer away.
    painter.restore();
    if (footer)
        footer->paint(painter, QRectF(0, footerTop, page.width(), page.height() - footerTop));
}

QByteArray FlowDocument::toPdf(const PdfInfo &info) const
{
    registerPdfFonts();
    layout();
    auto write = [&](bool grayImages) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Outlives the writer, because finish() edits the bytes after the PDF has been completed.
        std::optional<GrayImages> gray;
        {
            QPdfWriter writer(&buffer);
            // Must exist before painting starts: grey pictures drawn on this writer become markers
            // that finish() replaces with the real pixels.
            if (grayImages)
                gray.emplace(&writer);
            writer.setTitle(info.title);
            writer.setCreator(info.creator);
            writer.setResolution(72);
            writer.setPageLayout(QPageLayout(QPageSize(m_pageSize, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
            QPainter painter(&writer);
            for (int i = 0; i < m_pages.size(); ++i) {
                // The writer starts with its first page open, so a call before page 0 would leave
                // a blank one.
                if (i > 0)
                    writer.newPage();
                paintPage(painter, i);
            }
            painter.end();
        }
        // finish() fails when it cannot match the markers or correct the offsets; the empty result
        // then triggers a second pass without markers.
        const bool complete = !gray || gray->finish(bytes);
        return complete ? bytes : QByteArray();
    };
    const QByteArray bytes = write(true);
    // Should the writer ever lay its file out otherwise, the pictures go in as it writes them.
    return bytes.isEmpty() ? write(false) : bytes;
}

} // namespace kestrel::pdf
