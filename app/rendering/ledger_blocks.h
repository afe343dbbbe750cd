#pragma once

#include "app/rendering/document_blocks.h"

#include "platform/pdf/box_layout.h"
#include "platform/pdf/table.h"

#include <QColor>
#include <QString>

#include <memory>

namespace kestrel {

// The item tables and the totals stack several layouts share. Line figures come before the
// document discount, which shows only in the totals.
class LedgerBlocks {
public:
    explicit LedgerBlocks(const DocumentBlocks &blocks) : m_blocks(blocks) {}

    // The child, or `text` at 9 pt, with `padding` on all four sides.
    static pdf::NodePtr tCell(const QString &text, const QColor &color, double padding,
                              Qt::Alignment align = Qt::AlignLeft, bool bold = false, pdf::NodePtr child = nullptr);

    // Header of section labels over a 1.5 line in the heading colour; a 0.5 line under every row.
    std::shared_ptr<const pdf::Table> borderlessTable(const QColor &heading, const QColor &text, const QColor &vat,
                                                      const QColor &rule, bool showVatColumns) const;
    // Every line 1.5 wide; the ink fills the header and writes the rows.
    std::shared_ptr<const pdf::Table> heavyBorderTable(const QColor &ink, const QColor &vat, const QColor &border,
                                                       bool showVatColumns) const;
    // Subtotal to total, deposit, then payment and balance on an invoice with an amount paid;
    // `width` wide.
    pdf::NodePtr totalsStack(bool isInvoice, const QColor &accent, const QColor &darkText, const QColor &mutedText,
                             const QColor &rule, double width) const;

    // The big amount beside the client: the balance once an invoice has an amount paid.
    static double headlineAmount(bool isInvoice, const DocumentInputs &inputs, const DocumentPageData &data);

private:
    const DocumentBlocks &m_blocks;
};

} // namespace kestrel
