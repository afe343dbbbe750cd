/*
 * Assembles the document as a FlowDocument: page ground, top bar and footer as callbacks, and
 * between them the header row, client block, item list and closing block. Blocks and the table are
 * laid out in the order they are added, so the order of the calls is the order on paper. The
 * callbacks take page number and size from PageContext and can run after the function has
 * returned, so they hold copies of the colours and texts they draw.
 */
#include "app/rendering/midnight_blueprint_layout.h"

#include "app/rendering/boxed_totals.h"

#include <QPainter>

namespace kestrel {

using namespace pdf;

namespace {

// Side inset of the blocks, the table and the footer; the ground and the top bar go without it and
// reach the page edges.
constexpr double kSides = 40;

using layout::style;

// A short thick accent dash running into a thin line.
NodePtr leafRule(const DocStyle &s)
{
    // Centring puts both rules on one axis, so the dash of 2 stands out 0.5 above and below the
    // line of 1.
    return row({fixedItem(rule(2, s.accent), 28), flexItem(rule(1, s.rule))}, VAlign::Center);
}

// The open item list: heading labels over an accent line, a thin line under each item.
std::shared_ptr<const Table> itemList(const DocumentBlocks &blocks, const DocStyle &s)
{
    // The fixed columns take 36 + 74 + 82 = 192; the description gets the rest.
    const QList<TableColumn> columns = {TableColumn::flex(5, Qt::AlignLeft), TableColumn::fixed(36, Qt::AlignHCenter),
                                        TableColumn::fixed(74, Qt::AlignRight), TableColumn::fixed(82, Qt::AlignRight)};
    const TableRow header{{DocumentBlocks::secLabel(QStringLiteral("ITEM / SERVICE"), s.accent),
                           DocumentBlocks::secLabel(QStringLiteral("QTY"), s.accent, Qt::AlignHCenter),
                           DocumentBlocks::secLabel(QStringLiteral("PRICE"), s.accent, Qt::AlignRight),
                           DocumentBlocks::secLabel(QStringLiteral("AMOUNT"), s.accent, Qt::AlignRight)}};
    QList<TableRow> rows;
    const QList<DocPreviewItem> &items = blocks.page().inputs.items;
    rows.reserve(items.size());
    for (const DocPreviewItem &item : items) {
        TableRow line;
        // The amount is the item's net(), unlike the LedgerBlocks tables, which end on
        // lineTotalInclVat().
        line.cells << blocks.lineItemDescription(item, s.darkText, 1.4)
                   << text(DocumentPageData::quantity(item.quantity), style(10, s.darkText, false, Qt::AlignHCenter))
                   << text(DocumentPageData::money(item.unitPrice), style(10, s.darkText, false, Qt::AlignRight))
                   << text(DocumentPageData::money(item.net()), style(10, s.darkText, true, Qt::AlignRight));
        rows.append(line);
    }
    TableStyle look;
    look.headerPadding = Insets{0, 6, 0, 6};
    look.headerRuleColor = s.accent;
    look.headerRuleWidth = 1;
    look.cellPadding = Insets{0, 10, 0, 10};
    look.cellAlign = VAlign::Center;
    // Each item ends on a thin rule line.
    look.dividerColor = s.rule;
    look.dividerWidth = 0.5;
    look.closingBarColor = s.rule;
    look.closingBarWidth = 0.5;
    // Leaves the page ground visible behind the heading labels.
    look.headerFill = Qt::transparent;
    return std::make_shared<Table>(columns, header, rows, look);
}

} // namespace

std::unique_ptr<FlowDocument> midnightBlueprintLayout(const DocumentBlocks &blocks, const DocStyle &s, bool isInvoice)
{
    const DocumentPageInput &page = blocks.page();
    const DocumentInputs &in = page.inputs;
    const DocumentPageData &d = blocks.data();
    const CompanySettings &company = page.company;

    auto doc = std::make_unique<FlowDocument>(a4Size());

    // The cream ground under the whole of every page, and the top bar over it.
    const QColor ground = s.pageBackground;
    doc->setBackground([ground](QPainter &painter, const PageContext &ctx) {
        painter.fillRect(QRectF(QPointF(0, 0), ctx.pageSize), ground);
    });
    const QColor accent = s.accent;
    doc->setHeader([accent](const PageContext &ctx) -> NodePtr {
        // On later pages 24 of space keeps the flowing content off the bar. Page 1 needs none, as
        // the header row brings its own top inset of 28.
        return ctx.pageNumber > 1 ? column({rule(4, accent), vspace(24)}) : rule(4, accent);
    });

    // 2. Header row.
    QList<NodePtr> left;
    // Without a logo its gap of 8 goes too, so the company name moves up. Contain keeps the
    // proportions: a logo of 200 x 100 is drawn 50 x 25.
    if (!page.assets.logo.isNull())
        left << image(page.assets.logo, QSizeF(50, 50), ImageFit::Contain) << vspace(8);
    left << text(d.companyDisplayName, style(19, s.darkText, true));
    // A name of spaces alone counts as empty, but the text is drawn untrimmed.
    if (!company.tradingName.trimmed().isEmpty())
        left << text(company.tradingName, style(10, s.mutedText));
    if (!d.companyAddressLine.isEmpty())
        left << text(d.companyAddressLine, style(9, s.mutedText));
    if (!d.companyContactLine.isEmpty())
        left << text(d.companyContactLine, style(9, s.mutedText));
    const QString termLabel = isInvoice ? QStringLiteral("Due Date") : QStringLiteral("Valid Until");
    QList<NodePtr> right = {text(d.title(isInvoice), style(15, s.accent, true, Qt::AlignRight, 1.5)), vspace(5),
                            text(d.docRef, style(12, s.darkText, true, Qt::AlignRight)),
                            text(DocumentPageData::date(in.issueDate), style(9, s.mutedText, false, Qt::AlignRight)),
                            text(termLabel + QStringLiteral(": ") + DocumentPageData::date(in.termDate),
                                 style(9, s.mutedText, false, Qt::AlignRight))};
    if (!d.companyComplianceLine.isEmpty())
        right << text(d.companyComplianceLine, style(8.5, s.mutedText, false, Qt::AlignRight));
    // The left column flexes into the width that the right column and the gap of 16 leave, so a
    // long address gives way to the title and dates.
    doc->addBlock(row({flexItem(column(left, CrossAlign::Start)), RowItem(hspace(16)),
                       RowItem(column(right, CrossAlign::End))}),
                  Insets{kSides, 28, kSides, 0});

    // 3 to 5. Leaf rules around the client block.
    doc->addBlock(leafRule(s), Insets{kSides, 14, kSides, 0});
    QList<NodePtr> client = {DocumentBlocks::secLabel(isInvoice ? QStringLiteral("BILLED TO")
                                                                : QStringLiteral("PREPARED FOR"),
                                                      s.accent),
                             vspace(5), text(in.clientName, style(13, s.darkText, true))};
    // The client's name is added even when empty; address and email need something other than
    // spaces.
    if (!in.clientAddress.trimmed().isEmpty())
        client << text(in.clientAddress, style(9.5, s.mutedText));
    if (!in.clientEmail.trimmed().isEmpty())
        client << text(in.clientEmail, style(9.5, s.mutedText));
    doc->addBlock(column(client), Insets{kSides, 14, kSides, 12});
    doc->addBlock(leafRule(s), Insets{kSides, 0, kSides, 0}, true);

    // 6. Item list; later pages repeat its heading.
    doc->addTable(itemList(blocks, s), Insets{kSides, 8, kSides, 0});

    // 7 to 9. Totals box, bank and notes, acceptance: one closing block.
    BoxedTotalsLook look;
    look.ruleThickness = 1;
    look.ruleSpace = 6;
    look.labelSize = 10;
    look.labelLetterSpacing = 0.8;
    look.amountSize = 14;
    // At the fixed width of 210 below, the padding of 14 on each side leaves at most 182 for the
    // rows.
    const NodePtr totals = box(boxedTotalsRows(blocks, isInvoice, s, look),
                               BoxStyle{.padding = Insets::all(14), .fill = s.lightFill, .borderColor = s.rule,
                                        .borderWidth = 1, .corners = Corners::all(10)});
    // The empty flex item takes up the free width and pushes the box to the right edge.
    QList<NodePtr> closing = {row({flexItem(spacer(0, 0)), fixedItem(totals, 210)})};
    // Holds the banking details and the notes together, so the gap of 12 above them is added once,
    // and not at all when both are missing.
    QList<NodePtr> bank;
    if (!d.bankLine.isEmpty())
        bank << DocumentBlocks::secLabel(QStringLiteral("BANKING DETAILS"), s.accent) << vspace(4)
             << text(d.bankLine, style(9, s.darkText, false, Qt::AlignLeft, 0, 1.8)) << vspace(10);
    if (d.notes && !d.notes->isEmpty())
        bank << DocumentBlocks::secLabel(QStringLiteral("NOTES"), s.accent) << vspace(4)
             << text(*d.notes, style(9, s.mutedText, false, Qt::AlignLeft, 0, 1.8));
    if (!bank.isEmpty())
        closing << vspace(12) << column(bank, CrossAlign::Start);
    if (!isInvoice && page.showAcceptance)
        closing << vspace(14) << DocumentBlocks::sigBlock(s);
    doc->addBlock(column(closing), Insets{kSides, 12, kSides, 0});

    // 10 to 12. Leaf rule and footer at the foot of every page.
    const QString name = d.companyDisplayName;
    const QString compliance = d.companyComplianceLine;
    const QString reference = (isInvoice ? QStringLiteral("Invoice ") : QStringLiteral("Quote ")) + d.docRef;
    const QColor muted = s.mutedText;
    const DocStyle palette = s;
    doc->setFooter([=](const PageContext &ctx) {
        QString last = reference;
        // The page count is added from two pages up. With a docRef of Q-7, the second of three
        // pages reads "Quote Q-7 · Page 2 of 3"; a single page shows just "Quote Q-7".
        if (ctx.pageCount > 1)
            last += QStringLiteral(" · Page %1 of %2").arg(ctx.pageNumber).arg(ctx.pageCount);
        QList<RowItem> items = {RowItem(text(name, style(8, muted, true)))};
        // SpaceBetween spreads whatever the list holds: name left, reference right, and the
        // compliance text between them if there is one.
        if (!compliance.isEmpty())
            items << RowItem(text(compliance, style(8, muted, false, Qt::AlignHCenter)));
        items << RowItem(text(last, style(8, muted, false, Qt::AlignRight)));
        // setFooter is given no insets, so the footer pads itself to line up with the blocks
        // above.
        return column({padded(leafRule(palette), Insets{kSides, 0, kSides, 0}),
                       padded(row(items, VAlign::Center, MainAlign::SpaceBetween), Insets{kSides, 5, kSides, 12})});
    });
    return doc;
}

} // namespace kestrel
