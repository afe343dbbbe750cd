/*
 * Composes an A4 invoice or quote whose title, reference and term stand in a filled band at the
 * top, with a second band at the foot. The blocks between them are added in reading order: company
 * and headline amount, client, item table, and one closing block with totals, bank details, notes
 * and acceptance. itemTable() builds the table by calling itemRow() for each item, while
 * LedgerBlocks supplies the headline amount and the totals stack. The band callbacks run with a
 * PageContext, so they are given ready-made strings and colours.
 */
#include "app/rendering/graphite_edge_layout.h"

#include "app/rendering/ledger_blocks.h"

namespace kestrel {

using namespace pdf;

namespace {

constexpr double kSides = 40;
// Padding that tCell() puts into header and item cells alike; sharing one value keeps the header
// labels in line with the columns below them.
constexpr double kCellPadding = 7;
const QColor kWhite(0xFF, 0xFF, 0xFF);

using layout::style;

// Side margins plus the gaps above and below a block. The lower gap defaults to none, so spacing
// normally comes from the block underneath.
Insets sides(double above, double below = 0)
{
    return Insets{kSides, above, kSides, below};
}

// One item row: plain description, no picture; the line total before VAT and discount.
TableRow itemRow(const DocPreviewItem &item, int index, const DocStyle &s)
{
    // The index counts from 0 but the printed number from 1. Odd indexes get the zebra fill: index
    // 0 prints 1 without it, index 1 prints 2 with it, so the even-numbered rows are the tinted
    // ones.
    TableRow line;
    if (index % 2 == 1)
        line.fill = s.zebra;
    line.cells << LedgerBlocks::tCell(QString::number(index + 1), s.darkText, kCellPadding, Qt::AlignHCenter)
               << LedgerBlocks::tCell(item.description, s.darkText, kCellPadding)
               << LedgerBlocks::tCell(DocumentPageData::quantity(item.quantity), s.darkText, kCellPadding,
                                      Qt::AlignHCenter)
               << LedgerBlocks::tCell(DocumentPageData::money(item.unitPrice), s.darkText, kCellPadding, Qt::AlignRight)
               << LedgerBlocks::tCell(DocumentPageData::money(item.net()), s.darkText, kCellPadding, Qt::AlignRight,
                                      true);
    return line;
}

std::shared_ptr<const Table> itemTable(const QList<DocPreviewItem> &items, const DocStyle &s)
{
    // The four fixed columns add up to 246 points. Of the 515 between the margins on A4, about 269
    // are left for the description, which wraps there. The order must match the cells in the
    // header and in itemRow().
    const QList<TableColumn> columns = {TableColumn::fixed(28, Qt::AlignHCenter), TableColumn::flex(5),
                                        TableColumn::fixed(36, Qt::AlignHCenter),
                                        TableColumn::fixed(90, Qt::AlignRight), TableColumn::fixed(92, Qt::AlignRight)};
    auto head = [](const QString &label, Qt::Alignment align) {
        return LedgerBlocks::tCell(label, kWhite, kCellPadding, align, true);
    };
    TableRow header{{head(QStringLiteral("#"), Qt::AlignHCenter), head(QStringLiteral("DESCRIPTION"), Qt::AlignLeft),
                     head(QStringLiteral("QTY"), Qt::AlignHCenter), head(QStringLiteral("PRICE"), Qt::AlignRight),
                     head(QStringLiteral("TOTAL"), Qt::AlignRight)},
                    s.accent};
    QList<TableRow> rows;
    rows.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        rows << itemRow(items[i], int(i), s);

    TableStyle tableStyle;
    // The padding is already inside the cells, so the table adds none of its own.
    tableStyle.headerPadding = Insets{};
    tableStyle.cellPadding = Insets{};
    // Top alignment keeps number, quantity and prices level with the first line of a description
    // that wraps over several.
    tableStyle.cellAlign = VAlign::Top;
    tableStyle.headerFill = s.accent;
    tableStyle.headerRuleColor = s.rule;
    tableStyle.headerRuleWidth = 0.5;
    tableStyle.dividerColor = s.rule;
    tableStyle.dividerWidth = 0.5;
    tableStyle.closingBarColor = s.rule;
    tableStyle.closingBarWidth = 1;
    return std::make_shared<Table>(columns, header, rows, tableStyle);
}

} // namespace

std::unique_ptr<FlowDocument> graphiteEdgeLayout(const DocumentBlocks &blocks, const DocStyle &s, bool isInvoice)
{
    const DocumentPageInput &page = blocks.page();
    const DocumentInputs &in = page.inputs;
    const DocumentPageData &d = blocks.data();
    const LedgerBlocks ledger(blocks);

    auto doc = std::make_unique<FlowDocument>(a4Size());

    // Company beside the large amount.
    QList<NodePtr> company;
    if (!page.assets.logo.isNull())
        company << image(page.assets.logo, QSizeF(44, 44), ImageFit::Contain) << vspace(8);
    company << text(d.companyDisplayName, style(16, s.darkText, true));
    // The loop fixes the order of the lines and skips the empty ones, so a company without an
    // address leaves no gap. The compliance line is printed here, and the foot band does without
    // it.
    for (const QString &line : {d.companyAddressLine, d.companyContactLine, d.companyComplianceLine})
        if (!line.isEmpty())
            company << text(line, style(9, s.mutedText));
    QList<NodePtr> amount = {
        text(isInvoice ? QStringLiteral("AMOUNT DUE") : QStringLiteral("ESTIMATE"),
             style(8, s.mutedText, true, Qt::AlignRight, 1)),
        vspace(2),
        text(DocumentPageData::money(LedgerBlocks::headlineAmount(isInvoice, in, d)),
             style(26, s.darkText, true, Qt::AlignRight))};
    // Depends on the VAT setting alone, so quotes carry this line as well as invoices.
    if (d.vatEnabled)
        amount << text(QStringLiteral("VAT inclusive"), style(8, s.mutedText, false, Qt::AlignRight));
    doc->addBlock(row({flexItem(column(company, CrossAlign::Start)), RowItem(hspace(16)),
                       RowItem(column(amount, CrossAlign::End))}),
                  sides(20));

    doc->addBlock(rule(1, s.rule), sides(14));

    QList<NodePtr> client = {DocumentBlocks::secLabel(isInvoice ? QStringLiteral("BILLED TO")
                                                                : QStringLiteral("QUOTE FOR"),
                                                      s.accent),
                             vspace(4), text(in.clientName, style(12, s.darkText, true))};
    if (!in.clientAddress.trimmed().isEmpty())
        client << text(in.clientAddress, style(9.5, s.mutedText));
    if (!in.clientEmail.trimmed().isEmpty())
        client << text(in.clientEmail, style(9.5, s.mutedText));
    if (in.clientVatNumber && !in.clientVatNumber->trimmed().isEmpty())
        client << text(QStringLiteral("VAT: ") + *in.clientVatNumber, style(9.5, s.mutedText));
    // Kept with the table that follows. The 10 points below the client are the whole gap between
    // the two, because the table is added with none above.
    doc->addBlock(column(client, CrossAlign::Start), sides(14, 10), true);

    doc->addTable(itemTable(in.items, s), sides(0));

    // Totals, banking and notes, and acceptance move as one.
    QList<NodePtr> closing = {
        row({flexItem(spacer(0, 0)),
             fixedItem(ledger.totalsStack(isInvoice, s.accent, s.darkText, s.mutedText, s.rule, 260), 260)})};
    const bool hasNotes = d.notes && !d.notes->isEmpty();
    if (!d.bankLine.isEmpty() || hasNotes) {
        QList<NodePtr> inner;
        if (!d.bankLine.isEmpty()) {
            inner << DocumentBlocks::secLabel(QStringLiteral("BANKING DETAILS"), s.accent) << vspace(4)
                  << text(d.bankLine, style(9, s.darkText, false, Qt::AlignLeft, 0, 1.8));
            // The gap belongs between the two sections, so it is added only when both are present.
            if (hasNotes)
                inner << vspace(8);
        }
        if (hasNotes)
            inner << DocumentBlocks::secLabel(QStringLiteral("NOTES"), s.accent) << vspace(4)
                  << text(*d.notes, style(9, s.mutedText, false, Qt::AlignLeft, 0, 1.8));
        closing << vspace(12) << box(column(inner), BoxStyle{.padding = Insets::all(10), .fill = s.tint});
    }
    if (!isInvoice && page.showAcceptance)
        closing << vspace(14) << DocumentBlocks::sigBlock(s);
    doc->addBlock(column(closing), sides(10));

    // The bands on every page: title, reference and term on top; company and reference at the foot.
    const QString title = d.title(isInvoice);
    const QString docRef = d.docRef;
    const QString term = (isInvoice ? QStringLiteral("DUE DATE") : QStringLiteral("VALID UNTIL")) +
                         QStringLiteral(": ") + DocumentPageData::date(in.termDate);
    const QString reference = (isInvoice ? QStringLiteral("Invoice ") : QStringLiteral("Quote ")) + d.docRef;
    const QString name = d.companyDisplayName;
    const QColor accent = s.accent;
    doc->setHeader([=](const PageContext &ctx) -> NodePtr {
        NodePtr band = box(row({RowItem(text(title, style(13, kWhite, true, Qt::AlignLeft, 2))), RowItem(hspace(16)),
                                RowItem(column({text(docRef, style(10, kWhite, true, Qt::AlignRight)),
                                                text(term, style(8, kWhite, false, Qt::AlignRight))},
                                               CrossAlign::End))},
                               VAlign::Center, MainAlign::SpaceBetween),
                           BoxStyle{.padding = Insets{kSides, 14, kSides, 14}, .fill = accent});
        // On page 1 the company block brings 20 points above it. Later pages get the same distance
        // from the header itself, whatever block continues there.
        return ctx.pageNumber > 1 ? column({band, vspace(20)}) : band;
    });
    doc->setFooter([=](const PageContext &ctx) {
        QString last = reference;
        // Page numbers appear only from two pages up: a single page shows just "Invoice " or
        // "Quote " and the reference.
        if (ctx.pageCount > 1)
            last += QStringLiteral(" · Page %1 of %2").arg(ctx.pageNumber).arg(ctx.pageCount);
        return box(row({RowItem(text(name, style(8, kWhite, true))), RowItem(hspace(12)),
                        RowItem(text(last, style(8, kWhite, false, Qt::AlignRight)))},
                       VAlign::Center, MainAlign::SpaceBetween),
                   BoxStyle{.padding = Insets{kSides, 8, kSides, 10}, .fill = accent});
    });
    return doc;
}

} // namespace kestrel
