/*
 * Builds the item tables and the totals column as layout nodes, from the inputs and computed
 * figures reached through a DocumentBlocks reference, which must outlive the LedgerBlocks. Both
 * tables take the same path: columns, header cells, one row for each item, then the line and
 * padding style. Cells follow the order of the columns, so showVatColumns has to change columns,
 * header and rows in step. The totals come from the computed page data and are not summed from the
 * rows.
 */
#include "app/rendering/ledger_blocks.h"

namespace kestrel {

using namespace pdf;

namespace {

const QColor kWhite(0xFF, 0xFF, 0xFF);

TextStyle style(double size, const QColor &color, bool bold = false, Qt::Alignment align = Qt::AlignLeft,
                double letterSpacing = 0)
{
    // The values go in by position, so their order has to follow TextStyle; the fifth stays 0 for
    // every text styled here.
    return TextStyle{size, bold, color, letterSpacing, 0, align};
}

NodePtr spacedRule(double thickness, const QColor &color, double around)
{
    return column({vspace(around), rule(thickness, color), vspace(around)});
}

} // namespace

NodePtr LedgerBlocks::tCell(const QString &text, const QColor &color, double padding, Qt::Alignment align, bool bold,
                            NodePtr child)
{
    // A child wins over the text, and then colour, alignment and bold have no effect. Only the
    // padding applies to both.
    NodePtr inner = child ? std::move(child) : pdf::text(text, style(9, color, bold, align));
    return padded(std::move(inner), Insets::all(padding));
}

std::shared_ptr<const Table> LedgerBlocks::borderlessTable(const QColor &heading, const QColor &text,
                                                           const QColor &vat, const QColor &ruleColor,
                                                           bool showVatColumns) const
{
    // The description is the only flex column and takes the width the fixed ones leave. Those add
    // up to 42 + 90 + 100 = 232, or 388 with the VAT columns of 86 and 70.
    QList<TableColumn> columns = {TableColumn::flex(5, Qt::AlignLeft), TableColumn::fixed(42, Qt::AlignHCenter),
                                  TableColumn::fixed(90, Qt::AlignRight)};
    TableRow header{{DocumentBlocks::secLabel(QStringLiteral("DESCRIPTION"), heading),
                     DocumentBlocks::secLabel(QStringLiteral("QTY"), heading, Qt::AlignHCenter),
                     DocumentBlocks::secLabel(QStringLiteral("PRICE"), heading, Qt::AlignRight)}};
    // The VAT pair goes in before AMOUNT is appended, which keeps the amount last in both forms;
    // the row loop repeats this order.
    if (showVatColumns) {
        columns << TableColumn::fixed(86, Qt::AlignRight) << TableColumn::fixed(70, Qt::AlignRight);
        header.cells << DocumentBlocks::secLabel(QStringLiteral("EXCL."), heading, Qt::AlignRight)
                     << DocumentBlocks::secLabel(QStringLiteral("VAT"), heading, Qt::AlignRight);
    }
    columns << TableColumn::fixed(100, Qt::AlignRight);
    header.cells << DocumentBlocks::secLabel(QStringLiteral("AMOUNT"), heading, Qt::AlignRight);

    QList<TableRow> rows;
    const QList<DocPreviewItem> &items = m_blocks.page().inputs.items;
    rows.reserve(items.size());
    for (const DocPreviewItem &item : items) {
        TableRow line;
        line.cells << m_blocks.lineItemDescription(item, text)
                   << pdf::text(DocumentPageData::quantity(item.quantity), style(10, text, false, Qt::AlignHCenter))
                   << pdf::text(DocumentPageData::money(item.unitPrice), style(10, text, false, Qt::AlignRight));
        if (showVatColumns)
            line.cells << pdf::text(DocumentPageData::money(item.net()), style(10, text, false, Qt::AlignRight))
                       << pdf::text(DocumentPageData::money(item.lineVat()), style(10, vat, false, Qt::AlignRight));
        // The amount is lineTotalInclVat() even when the VAT columns are hidden, so the last
        // column does not change with showVatColumns.
        line.cells << pdf::text(DocumentPageData::money(item.lineTotalInclVat()), style(10, text, true, Qt::AlignRight));
        rows.append(line);
    }

    TableStyle tableStyle;
    tableStyle.headerPadding = Insets{0, 5, 0, 5};
    tableStyle.cellPadding = Insets{0, 8, 0, 8};
    tableStyle.cellAlign = VAlign::Center;
    tableStyle.headerRuleColor = heading;
    tableStyle.headerRuleWidth = 1.5;
    tableStyle.dividerColor = ruleColor;
    tableStyle.dividerWidth = 0.5;
    tableStyle.closingBarColor = ruleColor;
    tableStyle.closingBarWidth = 0.5;
    return std::make_shared<Table>(columns, header, rows, tableStyle);
}

std::shared_ptr<const Table> LedgerBlocks::heavyBorderTable(const QColor &ink, const QColor &vat,
                                                            const QColor &border, bool showVatColumns) const
{
    constexpr double kPad = 8;
    QList<TableColumn> columns;
    // Without the VAT columns the price and the total widen to 110 each. The fixed widths come to
    // 388 with VAT and 262 without.
    if (showVatColumns)
        columns = {TableColumn::flex(4), TableColumn::fixed(42, Qt::AlignHCenter), TableColumn::fixed(90, Qt::AlignRight),
                   TableColumn::fixed(86, Qt::AlignRight), TableColumn::fixed(70, Qt::AlignRight),
                   TableColumn::fixed(100, Qt::AlignRight)};
    else
        columns = {TableColumn::flex(5), TableColumn::fixed(42, Qt::AlignHCenter),
                   TableColumn::fixed(110, Qt::AlignRight), TableColumn::fixed(110, Qt::AlignRight)};
    // The white labels need the ink that headerFill puts behind them below; change one and the
    // other has to follow.
    auto head = [&](const QString &label, Qt::Alignment align) { return tCell(label, kWhite, kPad, align, true); };
    TableRow header{{head(QStringLiteral("DESCRIPTION"), Qt::AlignLeft), head(QStringLiteral("QTY"), Qt::AlignHCenter),
                     head(QStringLiteral("UNIT PRICE"), Qt::AlignRight)}};
    if (showVatColumns)
        header.cells << head(QStringLiteral("EXCL.VAT"), Qt::AlignRight) << head(QStringLiteral("VAT"), Qt::AlignRight);
    header.cells << head(QStringLiteral("TOTAL"), Qt::AlignRight);

    QList<TableRow> rows;
    const QList<DocPreviewItem> &items = m_blocks.page().inputs.items;
    rows.reserve(items.size());
    for (const DocPreviewItem &item : items) {
        TableRow line;
        line.cells << tCell({}, ink, kPad, Qt::AlignLeft, false, m_blocks.lineItemDescription(item, ink))
                   << tCell(DocumentPageData::quantity(item.quantity), ink, kPad, Qt::AlignHCenter)
                   << tCell(DocumentPageData::money(item.unitPrice), ink, kPad, Qt::AlignRight);
        if (showVatColumns)
            line.cells << tCell(DocumentPageData::money(item.net()), ink, kPad, Qt::AlignRight)
                       << tCell(DocumentPageData::money(item.lineVat()), vat, kPad, Qt::AlignRight);
        line.cells << tCell(DocumentPageData::money(item.lineTotalInclVat()), ink, kPad, Qt::AlignRight, true);
        rows.append(line);
    }

    // The cells carry their own padding; the lines are the frame, the column and the row dividers.
    TableStyle tableStyle;
    tableStyle.headerPadding = Insets{};
    tableStyle.cellPadding = Insets{};
    // Beside a tall description the quantity and amounts start at the top of the row, where the
    // borderless table centres them.
    tableStyle.cellAlign = VAlign::Top;
    tableStyle.headerFill = ink;
    tableStyle.borderColor = border;
    tableStyle.borderWidth = 1.5;
    tableStyle.headerRuleColor = border;
    tableStyle.headerRuleWidth = 1.5;
    tableStyle.dividerColor = border;
    tableStyle.dividerWidth = 1.5;
    tableStyle.columnDividerColor = border;
    tableStyle.columnDividerWidth = 1.5;
    return std::make_shared<Table>(columns, header, rows, tableStyle);
}

// Stacks the rows from top to bottom and leaves out those that do not apply. One amount gets size
// 14 and an accent label: an invoice with 0 paid shows TOTAL DUE that way, while with 500 paid
// that row becomes a muted TOTAL at 12 and BALANCE DUE closes the stack at 14.
NodePtr LedgerBlocks::totalsStack(bool isInvoice, const QColor &accent, const QColor &dark, const QColor &muted,
                                  const QColor &ruleColor, double width) const
{
    const DocumentInputs &in = m_blocks.page().inputs;
    const DocumentPageData &d = m_blocks.data();
    // An amount paid on a quote is ignored, and zero or less counts as no payment.
    const bool paymentShown = isInvoice && in.amountPaid > 0;
    auto plain = [&](const QString &label, const QString &value) {
        return DocumentBlocks::totalsRow(label, value, dark, muted);
    };
    auto strong = [&](const QString &label, double labelSize, const QColor &labelColor, double spacing,
                      double amount, double amountSize) {
        return row({RowItem(pdf::text(label, style(labelSize, labelColor, true, Qt::AlignLeft, spacing))),
                    RowItem(hspace(8)),
                    RowItem(pdf::text(DocumentPageData::money(amount), style(amountSize, dark, true, Qt::AlignRight)))},
                   VAlign::Center, MainAlign::SpaceBetween);
    };

    QList<NodePtr> rows;
    rows << plain(QStringLiteral("Subtotal"), DocumentPageData::money(d.subtotal));
    // The minus is plain text in front of the amount, so discountAmount has to be the positive
    // size of the discount. A percent() text of 10 gives the label "Discount (10%)".
    if (in.discountPercent > 0)
        rows << plain(QStringLiteral("Discount (%1%)").arg(DocumentPageData::percent(in.discountPercent)),
                      QStringLiteral("- ") + DocumentPageData::money(d.discountAmount));
    if (d.vatEnabled)
        rows << plain(QStringLiteral("VAT"), DocumentPageData::money(d.vat));
    rows << spacedRule(1, ruleColor, 5);
    if (paymentShown)
        rows << strong(QStringLiteral("TOTAL"), 10, muted, 0, d.total, 12);
    else
        rows << strong(isInvoice ? QStringLiteral("TOTAL DUE") : QStringLiteral("TOTAL"), 11, accent, 1, d.total, 14);
    // A quote shows the balance after the deposit at any value, other documents only a deposit
    // balance above zero. This choice reads d.isQuote while the rest goes by isInvoice, so the two
    // must agree.
    if (d.hasDeposit) {
        rows << vspace(4) << plain(d.depositLabel, DocumentPageData::money(d.depositAmount));
        if (d.isQuote)
            rows << plain(QStringLiteral("Balance after deposit"), DocumentPageData::money(d.balanceAfterDeposit));
        else if (d.depositBalance > 0)
            rows << plain(QStringLiteral("Deposit Balance"), DocumentPageData::money(d.depositBalance));
        // This line parts the deposit from the payment rows, so it is left out when no payment
        // follows.
        if (paymentShown)
            rows << spacedRule(1, ruleColor, 5);
    }
    if (paymentShown) {
        rows << plain(QStringLiteral("Amount Paid"), QStringLiteral("- ") + DocumentPageData::money(in.amountPaid));
        // paidAt is tested for a value before it is dereferenced, and an invalid date drops the
        // row.
        if (in.paidAt && in.paidAt->isValid())
            rows << plain(QStringLiteral("Date Paid"), DocumentPageData::date(*in.paidAt));
        rows << spacedRule(1, ruleColor, 5) << strong(QStringLiteral("BALANCE DUE"), 11, accent, 1, d.balanceDue, 14);
    }
    return fixedWidth(column(rows), width);
}

// Uses the same test as paymentShown in totalsStack, so the headline equals the amount set at size
// 14 there; a change to one test has to be made in the other. For a quote it is the total,
// whatever amountPaid holds.
double LedgerBlocks::headlineAmount(bool isInvoice, const DocumentInputs &inputs, const DocumentPageData &data)
{
    return isInvoice && inputs.amountPaid > 0 ? data.balanceDue : data.total;
}

} // namespace kestrel
