/*
 * Makes the rows of a framed totals box for quotes and invoices. The figures come ready from the
 * page data; the code here picks which rows appear, how they are labelled and in what order. The
 * closing label and amount are chosen in one function, which the row builder calls for its last
 * line.
 */
#include "app/rendering/boxed_totals.h"

namespace kestrel {

using namespace pdf;

BoxedTotalsEnd boxedTotalsEnd(const DocumentBlocks &blocks, bool isInvoice)
{
    const DocumentPageData &d = blocks.data();
    const double paid = blocks.page().inputs.amountPaid;
    if (!isInvoice)
        return {QStringLiteral("TOTAL"), d.total};
    // Zero and negative payments both count as unpaid, so the invoice shows its full total.
    if (paid <= 0)
        return {QStringLiteral("TOTAL DUE"), d.total};
    return {d.hasPartialPayment ? QStringLiteral("BALANCE DUE") : QStringLiteral("TOTAL DUE"), d.balanceDue};
}

// Rows that do not apply are left out rather than shown as zero. The minus before the discount and
// the payment is added as text, so nothing is subtracted here.
NodePtr boxedTotalsRows(const DocumentBlocks &blocks, bool isInvoice, const DocStyle &s, const BoxedTotalsLook &look)
{
    const DocumentInputs &in = blocks.page().inputs;
    const DocumentPageData &d = blocks.data();
    auto line = [&](const QString &label, const QString &value) {
        return DocumentBlocks::totalsRow(label, value, s.darkText, s.mutedText);
    };
    QList<NodePtr> rows;
    rows << line(QStringLiteral("Subtotal"), DocumentPageData::money(d.subtotal));
    if (in.discountPercent > 0)
        rows << line(QStringLiteral("Discount"), QStringLiteral("- ") + DocumentPageData::money(d.discountAmount));
    if (d.vatEnabled)
        rows << line(look.vatLabel, DocumentPageData::money(d.vat));
    // The same test as in boxedTotalsEnd, so the "Amount Paid" row appears exactly when the last
    // row shows the balance due.
    const bool paid = isInvoice && in.amountPaid > 0;
    if (paid) {
        rows << line(QStringLiteral("Amount Paid"), QStringLiteral("- ") + DocumentPageData::money(in.amountPaid));
        // A method of only spaces gets no row; " card " would print as "CARD".
        if (!in.paymentMethod.trimmed().isEmpty())
            rows << line(QStringLiteral("Payment Method"), in.paymentMethod.trimmed().toUpper());
    }
    // A quote shows what remains after the deposit whatever its value; an invoice shows the
    // deposit's own balance only while it is above zero.
    if (d.hasDeposit) {
        rows << line(d.depositLabel, DocumentPageData::money(d.depositAmount));
        if (!isInvoice)
            rows << line(QStringLiteral("Balance after deposit"), DocumentPageData::money(d.balanceAfterDeposit));
        else if (d.depositBalance > 0)
            rows << line(QStringLiteral("Deposit Balance"), DocumentPageData::money(d.depositBalance));
    }
    rows << vspace(look.ruleSpace) << rule(look.ruleThickness, s.accent) << vspace(look.ruleSpace);
    const BoxedTotalsEnd end = boxedTotalsEnd(blocks, isInvoice);
    rows << row({RowItem(text(end.label, TextStyle{look.labelSize, true, s.accent, look.labelLetterSpacing, 0,
                                                   Qt::AlignLeft})),
                 RowItem(hspace(10)),
                 RowItem(text(DocumentPageData::money(end.amount),
                              TextStyle{look.amountSize, true, s.darkText, 0, 0, Qt::AlignRight}))},
                VAlign::Center, MainAlign::SpaceBetween);
    return column(rows);
}

} // namespace kestrel
