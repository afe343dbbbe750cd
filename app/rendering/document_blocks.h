#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_inputs.h"
#include "app/rendering/document_page_data.h"

#include "platform/pdf/box_layout.h"
#include "platform/pdf/table.h"

#include <memory>

namespace kestrel {

// What every layout writes its texts with: a text style by size, colour and the rarer settings.
namespace layout {

inline pdf::TextStyle style(double size, const QColor &color, bool bold = false, Qt::Alignment align = Qt::AlignLeft,
                            double letterSpacing = 0, double lineSpacing = 0)
{
    return pdf::TextStyle{size, bold, color, letterSpacing, lineSpacing, align};
}

} // namespace layout

// The blocks every quote and invoice layout shares, over one page's inputs and figures.
class DocumentBlocks {
public:
    DocumentBlocks(const DocumentPageInput &page, const DocumentPageData &data) : m_page(page), m_data(data) {}

    // 8 pt bold, letter spacing 1.5.
    static pdf::NodePtr secLabel(const QString &text, const QColor &color, Qt::Alignment align = Qt::AlignLeft);
    // Label left (9 pt), value right (9 pt bold); 2 pt below.
    static pdf::NodePtr kvRow(const QString &label, const QString &value, const QColor &valueColor,
                              const QColor &labelColor);
    // As kvRow with 3 pt below.
    static pdf::NodePtr totalsRow(const QString &label, const QString &value, const QColor &valueColor,
                                  const QColor &labelColor);
    // Header cell of the numbered table: 8 pt bold white, letter spacing 1.0.
    static pdf::NodePtr hCell(const QString &text, Qt::Alignment align = Qt::AlignLeft);

    // The description, with the line's picture beside it when one was fetched.
    pdf::NodePtr lineItemDescription(const DocPreviewItem &item, const QColor &color, double lineSpacing = 1.2) const;
    // The numbered item table; its rows flow across pages.
    std::shared_ptr<const pdf::Table> numberedTable(const DocStyle &style, bool showVatColumns) const;
    // The totals rows and the stamp, `width` wide.
    pdf::NodePtr totalsStamp(bool isInvoice, const DocStyle &style, double width = 210) const;
    // The client acceptance frame.
    static pdf::NodePtr sigBlock(const DocStyle &style);

    const DocumentPageInput &page() const { return m_page; }
    const DocumentPageData &data() const { return m_data; }

private:
    const DocumentPageInput &m_page;
    const DocumentPageData &m_data;
};

} // namespace kestrel
