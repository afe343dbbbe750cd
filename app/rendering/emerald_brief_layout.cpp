/*
 * Composes an A4 invoice or quote as a FlowDocument from prepared page data and a colour style;
 * isInvoice picks the wording and keeps the acceptance block off invoices. Blocks are added in the
 * order in which they appear: company and key row, client, line, item table, then one closing
 * block with totals, bank details, notes and acceptance. ruledTable() builds the table from the
 * same DocumentBlocks. The bar and the footer are callbacks that get a PageContext for the page,
 * so they work on copied values instead of the reference arguments.
 */
#include "app/rendering/emerald_brief_layout.h"

#include "app/rendering/boxed_totals.h"
#include "app/rendering/ledger_blocks.h"

namespace kestrel {

using namespace pdf;

namespace {

// Side margin in points. The document itself is given none, so each block applies it through its
// insets; the company row uses it as inner padding instead, which lets the panel's fill run to the
// page edge.
constexpr double kSides = 36;

using layout::style;

// The ruled item table: every cell edge drawn, line amounts before discount and VAT.
std::shared_ptr<const Table> ruledTable(const DocumentBlocks &blocks, const DocStyle &s)
{
    // The three fixed columns take 220 points. On A4, 595 wide less 72 of side margins, about 303
    // are left for the description.
    const QList<TableColumn> columns = {TableColumn::flex(5, Qt::AlignLeft), TableColumn::fixed(38, Qt::AlignHCenter),
                                        TableColumn::fixed(90, Qt::AlignRight), TableColumn::fixed(92, Qt::AlignRight)};
    auto head = [&](const QString &label, Qt::Alignment align) {
        return LedgerBlocks::tCell(label, s.darkText, 8, align, true);
    };
    const TableRow header{{head(QStringLiteral("ITEM / SERVICE"), Qt::AlignLeft), head(QStringLiteral("QTY"), Qt::AlignHCenter),
                           head(QStringLiteral("UNIT PRICE"), Qt::AlignRight), head(QStringLiteral("AMOUNT"), Qt::AlignRight)},
                          s.lightFill};
    QList<TableRow> rows;
    const QList<DocPreviewItem> &items = blocks.page().inputs.items;
    rows.reserve(items.size());
    for (const DocPreviewItem &item : items) {
        TableRow line;
        line.fill = QColor(0xFF, 0xFF, 0xFF);
        // The description cell gets an empty string because its content is the node from
        // lineItemDescription(); the other three cells are plain text.
        line.cells << LedgerBlocks::tCell(QString(), s.darkText, 8, Qt::AlignLeft, false,
                                          blocks.lineItemDescription(item, s.darkText))
                   << LedgerBlocks::tCell(DocumentPageData::quantity(item.quantity), s.darkText, 8, Qt::AlignHCenter)
                   << LedgerBlocks::tCell(DocumentPageData::money(item.unitPrice), s.darkText, 8, Qt::AlignRight)
                   << LedgerBlocks::tCell(DocumentPageData::money(item.net()), s.darkText, 8, Qt::AlignRight, true);
        rows.append(line);
    }
    TableStyle look;
    // tCell() is already given a padding of 8 for each cell, so the table's own padding is set to
    // zero; a value here would come on top of it.
    look.cellPadding = Insets{};
    look.headerPadding = Insets{};
    look.cellAlign = VAlign::Center;
    look.headerFill = s.lightFill;
    look.headerRuleColor = s.rule;
    look.headerRuleWidth = 0.5;
    look.borderColor = s.rule;
    look.borderWidth = 0.5;
    look.dividerColor = s.rule;
    look.dividerWidth = 0.5;
    look.columnDividerColor = s.rule;
    look.columnDividerWidth = 0.5;
    return std::make_shared<Table>(columns, header, rows, look);
}

} // namespace

std::unique_ptr<FlowDocument> emeraldBriefLayout(const DocumentBlocks &blocks, const DocStyle &s, bool isInvoice)
{
    const DocumentPageInput &page = blocks.page();
    const DocumentInputs &in = page.inputs;
    const DocumentPageData &d = blocks.data();
    const CompanySettings &company = page.company;
    const QString termLabel = isInvoice ? QStringLiteral("Due Date") : QStringLiteral("Valid Until");

    auto doc = std::make_unique<FlowDocument>(a4Size());

    // 1. The top bar stands on every page; later pages leave room under it.
    const QColor accent = s.accent;
    // On page 1 the company panel begins directly under the bar. Later pages may open with table
    // rows or the closing block, and the 24 points keep those off the bar.
    doc->setHeader([accent](const PageContext &ctx) -> NodePtr {
        return ctx.pageNumber > 1 ? column({rule(3, accent), vspace(24)}) : rule(3, accent);
    });

    // 2. Header row: the company panel beside the key block.
    QList<NodePtr> panel;
    if (!page.assets.logo.isNull()) {
        const NodePtr logo = image(page.assets.logo, QSizeF(38, 38), ImageFit::Contain);
        // Drawn as a circle: 38 for the logo plus 4 of padding on both sides gives 46, and the
        // corner radius of 23 is half of that. Change the numbers together, or the shape turns
        // into a rounded square.
        panel << fixedWidth(box(logo, BoxStyle{.padding = Insets::all(4), .fill = Qt::white,
                                               .corners = Corners::all(23)}),
                            46)
              << vspace(8);
    }
    panel << text(d.companyDisplayName, style(16, s.darkText, true));
    if (!d.companyAddressLine.isEmpty())
        panel << text(d.companyAddressLine, style(9, s.mutedText));
    if (!d.companyContactLine.isEmpty())
        panel << text(d.companyContactLine, style(9, s.mutedText));
    QList<NodePtr> keys = {text(d.title(isInvoice), style(16, s.accent, true, Qt::AlignLeft, 1.0)), vspace(8),
                           DocumentBlocks::kvRow(QStringLiteral("Ref"), d.docRef, s.darkText, s.mutedText),
                           DocumentBlocks::kvRow(QStringLiteral("Issued"), DocumentPageData::date(in.issueDate),
                                                 s.darkText, s.mutedText),
                           DocumentBlocks::kvRow(termLabel, DocumentPageData::date(in.termDate), s.darkText,
                                                 s.mutedText)};
    if (!company.regNumber.isEmpty())
        keys << DocumentBlocks::kvRow(QStringLiteral("Reg no:"), company.regNumber, s.darkText, s.mutedText);
    // Added without insets, unlike the blocks below, so that the tinted panel reaches the left
    // page edge; both halves carry the side margin in their own padding. The key block's 178
    // includes 16 at the left and 36 at the right, which leaves 126 for its rows.
    doc->addBlock(row({flexItem(box(column(panel, CrossAlign::Start),
                                    BoxStyle{.padding = Insets{kSides, 22, 16, 20}, .fill = s.lightFill})),
                       fixedItem(padded(column(keys), Insets{16, 22, kSides, 20}), 178)},
                      VAlign::Center));

    // 3. Client block.
    QList<NodePtr> client = {DocumentBlocks::secLabel(isInvoice ? QStringLiteral("BILLED TO")
                                                                : QStringLiteral("PREPARED FOR"),
                                                      s.accent),
                             vspace(4), text(in.clientName, style(13, s.darkText, true))};
    // Trimming serves the test only: a field of blanks adds no line, while a filled one is printed
    // as it was entered.
    if (!in.clientAddress.trimmed().isEmpty())
        client << text(in.clientAddress, style(9.5, s.mutedText));
    if (!in.clientEmail.trimmed().isEmpty())
        client << text(in.clientEmail, style(9.5, s.mutedText));
    if (in.clientVatNumber && !in.clientVatNumber->trimmed().isEmpty())
        client << text(QStringLiteral("VAT: ") + *in.clientVatNumber, style(9.5, s.mutedText));
    doc->addBlock(column(client), Insets{kSides, 14, kSides, 10});

    // 4. Line under the client, kept with the table's first rows.
    doc->addBlock(rule(1, s.rule), Insets{kSides, 0, kSides, 0}, true);

    // 5. Item table.
    doc->addTable(ruledTable(blocks, s), Insets{kSides, 10, kSides, 0});

    // 6 to 8. Totals, bank and notes and the acceptance close the document together.
    BoxedTotalsLook look;
    look.ruleThickness = 1;
    look.ruleSpace = 5;
    look.labelSize = 11;
    look.amountSize = 14;
    const NodePtr totals = box(boxedTotalsRows(blocks, isInvoice, s, look),
                               BoxStyle{.padding = Insets::all(12), .borderColor = s.accent, .borderWidth = 1,
                                        .corners = Corners::all(6)});
    // The empty flexible item takes up the rest of the row and so pushes the 260-wide totals box
    // to the right margin.
    QList<NodePtr> closing = {row({flexItem(spacer(0, 0)), fixedItem(totals, 260)})};
    // The notes may hold no value at all, so that is tested before the text is read. With neither
    // notes nor a bank line the whole tinted box is left out, and its 12-point gap with it.
    const bool hasNotes = d.notes && !d.notes->isEmpty();
    if (!d.bankLine.isEmpty() || hasNotes) {
        QList<NodePtr> inside;
        if (!d.bankLine.isEmpty()) {
            inside << DocumentBlocks::secLabel(QStringLiteral("BANKING DETAILS"), s.accent) << vspace(4)
                   << text(d.bankLine, style(9, s.darkText, false, Qt::AlignLeft, 0, 1.8));
            if (hasNotes)
                inside << vspace(8);
        }
        if (hasNotes)
            inside << DocumentBlocks::secLabel(QStringLiteral("NOTES"), s.accent) << vspace(4)
                   << text(*d.notes, style(9, s.mutedText, false, Qt::AlignLeft, 0, 1.8));
        // The accent edge: the tinted, rule-framed box set into an accent ground that shows 3 pt at its left.
        const NodePtr framed = box(column(inside, CrossAlign::Start),
                                   BoxStyle{.padding = Insets::all(10), .fill = s.tint, .borderColor = s.rule,
                                            .borderWidth = 1});
        closing << vspace(12) << box(framed, BoxStyle{.padding = Insets{3, 0, 0, 0}, .fill = s.accent});
    }
    if (!isInvoice && page.showAcceptance)
        closing << vspace(14) << DocumentBlocks::sigBlock(s);
    doc->addBlock(column(closing), Insets{kSides, 12, kSides, 0});

    // 9 to 11. The bottom bar and the footer on every page.
    const QString name = d.companyDisplayName;
    const QString compliance = d.companyComplianceLine;
    const QString thanks = isInvoice ? QStringLiteral("Thank you for your business.")
                                     : QStringLiteral("We appreciate your trust.");
    const QColor muted = s.mutedText;
    doc->setFooter([=](const PageContext &ctx) {
        QString last = thanks;
        // A one-page document shows only the thanks; the second of three pages adds " · Page 2 of
        // 3".
        if (ctx.pageCount > 1)
            last += QStringLiteral(" · Page %1 of %2").arg(ctx.pageNumber).arg(ctx.pageCount);
        QList<RowItem> items = {RowItem(text(name, style(8, muted, true)))};
        // An empty compliance line adds no item. SpaceBetween then has two items to place, the
        // name at the left and the closing words at the right.
        if (!compliance.isEmpty())
            items << RowItem(text(compliance, style(8, muted, false, Qt::AlignHCenter)));
        items << RowItem(text(last, style(8, muted, false, Qt::AlignRight)));
        return column({rule(3, accent),
                       padded(row(items, VAlign::Center, MainAlign::SpaceBetween), Insets{kSides, 6, kSides, 10})});
    });
    return doc;
}

} // namespace kestrel
