/*
 * Composes an A4 quote or invoice from the shared document blocks. Blocks are added from top to
 * bottom: company band, bar, client, item table, then settlement and totals. The page header and
 * footer are callbacks kept in the returned document, so they carry copies of the values they
 * draw.
 */
#include "app/rendering/burgundy_counsel_layout.h"

#include "app/rendering/boxed_totals.h"

namespace kestrel {

using namespace pdf;

namespace {

// Side margin of the page. The band applies it as padding, so its fill runs out behind the margin,
// while the text blocks below take it as insets.
constexpr double kSides = 40;

using layout::style;

} // namespace

// The flag isInvoice changes wording, the VAT setting passed to the table, the totals and the
// acceptance; the arrangement is otherwise the same for both kinds.
std::unique_ptr<FlowDocument> burgundyCounselLayout(const DocumentBlocks &blocks, const DocStyle &s, bool isInvoice)
{
    const DocumentPageInput &page = blocks.page();
    const DocumentInputs &in = page.inputs;
    const DocumentPageData &d = blocks.data();
    const CompanySettings &company = page.company;

    auto doc = std::make_unique<FlowDocument>(a4Size());

    // 1. Header band: the company with its compliance tag, the framed title and the dates.
    QList<NodePtr> left;
    // The gap is added together with the logo, so without one the company name starts at the top
    // of the column. The optional lines below work the same way and leave no blank row when empty.
    if (!page.assets.logo.isNull())
        left << image(page.assets.logo, QSizeF(52, 52), ImageFit::Contain) << vspace(8);
    left << text(d.companyDisplayName, style(19, s.darkText, true));
    if (!company.tradingName.trimmed().isEmpty())
        left << text(company.tradingName, style(10, s.mutedText));
    if (!d.companyAddressLine.isEmpty())
        left << text(d.companyAddressLine, style(9, s.mutedText));
    if (!d.companyContactLine.isEmpty())
        left << text(d.companyContactLine, style(9, s.mutedText));
    if (!d.companyComplianceLine.isEmpty())
        left << vspace(6)
             << box(text(d.companyComplianceLine, style(8, s.mutedText, false, Qt::AlignLeft, 0.5)),
                    BoxStyle{.padding = Insets{8, 3, 8, 3}, .borderColor = s.rule, .borderWidth = 1,
                             .corners = Corners::all(3)});
    // Both kinds store their closing date in termDate; only the label tells whether it is a due
    // date or the end of a quote's validity.
    const QString termLabel = isInvoice ? QStringLiteral("DUE DATE") : QStringLiteral("VALID UNTIL");
    const NodePtr right = column(
        {box(text(d.title(isInvoice), style(14, s.accent, true, Qt::AlignLeft, 1.5)),
             BoxStyle{.padding = Insets{14, 8, 14, 8}, .borderColor = s.accent, .borderWidth = 2,
                      .corners = Corners::all(4)}),
         vspace(8), text(d.docRef, style(12, s.darkText, true, Qt::AlignRight)),
         text(DocumentPageData::date(in.issueDate), style(9, s.mutedText, false, Qt::AlignRight)),
         text(termLabel + QStringLiteral(": ") + DocumentPageData::date(in.termDate),
              style(9, s.mutedText, true, Qt::AlignRight))},
        CrossAlign::End);
    // The company column is the flexible one and takes the width the title column leaves, so a
    // long address does not push the title aside.
    doc->addBlock(box(row({flexItem(column(left, CrossAlign::Start)), RowItem(hspace(16)), RowItem(right)}),
                      BoxStyle{.padding = Insets{kSides, 24, kSides, 20}, .fill = s.lightFill}));

    // 2. The heavy bar under the band; later pages open with it too.
    const QColor accent = s.accent;
    doc->addBlock(rule(2, s.accent));
    // Page 1 returns no header because the band and the bar are already there as ordinary blocks.
    // The colour is captured by value since the callback leaves this function with the document,
    // and the style reference may not last as long.
    doc->setHeader([accent](const PageContext &ctx) -> NodePtr {
        return ctx.pageNumber > 1 ? column({rule(2, accent), vspace(24)}) : nullptr;
    });

    // 3. Client block.
    QList<NodePtr> client = {DocumentBlocks::secLabel(isInvoice ? QStringLiteral("BILL TO")
                                                                : QStringLiteral("PREPARED FOR"),
                                                      s.accent),
                             vspace(4), text(in.clientName, style(12, s.darkText, true))};
    // Trimming is used only for the test; the address is printed as it was entered.
    if (!in.clientAddress.trimmed().isEmpty())
        client << text(in.clientAddress, style(9.5, s.mutedText));
    if (!in.clientEmail.trimmed().isEmpty())
        client << text(in.clientEmail, style(9.5, s.mutedText));
    // The number is optional, so it is checked for presence before it is read, and a blank one is
    // skipped too.
    if (in.clientVatNumber && !in.clientVatNumber->trimmed().isEmpty())
        client << text(QStringLiteral("VAT: ") + *in.clientVatNumber, style(9.5, s.mutedText));
    doc->addBlock(column(client), Insets{kSides, 14, kSides, 10});

    // 4. Line under the client, kept with the table's first rows.
    doc->addBlock(rule(1, s.rule), Insets{kSides, 0, kSides, 0}, true);

    // 5. Items.
    doc->addTable(blocks.numberedTable(s, isInvoice && d.vatEnabled), Insets{kSides, 10, kSides, 0});

    // 6 and 7. Bank and notes beside the totals box, then the acceptance, as one closing block.
    QList<NodePtr> settlement;
    // Each section brings its own label, and the bank section ends with the gap that separates it
    // from the notes. If neither applies the list stays empty.
    if (!d.bankLine.isEmpty())
        settlement << DocumentBlocks::secLabel(QStringLiteral("BANKING DETAILS"), s.accent) << vspace(4)
                   << text(d.bankLine, style(9, s.darkText, false, Qt::AlignLeft, 0, 1.8)) << vspace(10);
    if (d.notes && !d.notes->isEmpty())
        settlement << DocumentBlocks::secLabel(QStringLiteral("NOTES"), s.accent) << vspace(4)
                   << text(*d.notes, style(9, s.mutedText, false, Qt::AlignLeft, 0, 1.8));
    // All the fields are set here, so the defaults in BoxedTotalsLook have no effect on this
    // layout.
    BoxedTotalsLook look;
    look.vatLabel = QStringLiteral("VAT (15%)");
    look.ruleThickness = 1.5;
    look.ruleSpace = 6;
    look.labelSize = 10;
    look.labelLetterSpacing = 1.0;
    look.amountSize = 15;
    const NodePtr totals = box(boxedTotalsRows(blocks, isInvoice, s, look),
                               BoxStyle{.padding = Insets::all(14), .borderColor = s.accent, .borderWidth = 2});
    // The totals box keeps its width of 190 and the left column takes the rest. The left column is
    // added even when empty, which keeps the box at the right edge.
    QList<NodePtr> closing = {
        row({flexItem(column(settlement, CrossAlign::Start)), RowItem(hspace(16)), fixedItem(totals, 190)})};
    // Only a quote can carry the signature block, and only if the page asks for it. It joins the
    // same list so that it belongs to the same block as the totals.
    if (!isInvoice && page.showAcceptance)
        closing << vspace(14) << DocumentBlocks::sigBlock(s);
    doc->addBlock(column(closing), Insets{kSides, 12, kSides, 0});

    // 8 to 10. The bar and the footer at the foot of every page.
    const QString name = d.companyDisplayName;
    // These locals exist for the footer: the callback copies them and so needs neither the blocks
    // nor the style once this function has returned.
    const QString reference = (isInvoice ? QStringLiteral("Invoice ") : QStringLiteral("Quote ")) + d.docRef;
    const QColor muted = s.mutedText;
    // On page 2 of 3 an invoice with reference 12 reads "Invoice 12 · Page 2 of 3"; a document of
    // one page shows just "Invoice 12".
    doc->setFooter([=](const PageContext &ctx) {
        QString last = reference;
        if (ctx.pageCount > 1)
            last += QStringLiteral(" · Page %1 of %2").arg(ctx.pageNumber).arg(ctx.pageCount);
        // The bar is left unpadded and only the text row gets the side margin, so the bar reaches
        // further out than the text.
        return column({rule(2, accent),
                       padded(row({RowItem(text(name, style(8, muted, true))), RowItem(hspace(12)),
                                   RowItem(text(last, style(8, muted, false, Qt::AlignRight)))},
                                  VAlign::Center, MainAlign::SpaceBetween),
                              Insets{kSides, 7, kSides, 10})});
    });
    return doc;
}

} // namespace kestrel
