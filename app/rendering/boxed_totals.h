#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"

#include "platform/pdf/box_layout.h"

namespace kestrel {

// How one layout draws the rows of its framed totals box.
struct BoxedTotalsLook {
    QString vatLabel = QStringLiteral("VAT");
    double ruleThickness = 1;
    double ruleSpace = 5;
    double labelSize = 11;
    double labelLetterSpacing = 0;
    double amountSize = 14;
};

// The final row of a framed totals box: its label and the amount it shows.
struct BoxedTotalsEnd {
    QString label;
    double amount = 0;
};

// "BALANCE DUE" while an invoice is paid in part, else "TOTAL DUE" / "TOTAL"; once an invoice has any
// amount paid the amount is what is still owed, so a paid-up invoice never reads as owing its total.
BoxedTotalsEnd boxedTotalsEnd(const DocumentBlocks &blocks, bool isInvoice);

// Subtotal, discount, VAT, payment, deposit rows, an accent rule and the final row.
pdf::NodePtr boxedTotalsRows(const DocumentBlocks &blocks, bool isInvoice, const DocStyle &style,
                             const BoxedTotalsLook &look);

} // namespace kestrel
