/*
 * Composes an A4 invoice or quote in which most rows pair two things: company and title box,
 * client and summary box, bank details with notes and the totals. The function reads everything
 * from DocumentBlocks, builds node lists from the fields that are filled, and adds them to the
 * FlowDocument from top to bottom. LedgerBlocks supplies the item table and the totals stack,
 * which get their colours as arguments. The bars and the footer line are callbacks run with a
 * PageContext, so the values they need are copied out of the arguments first.
 */
#include "app/rendering/executive_navy_layout.h"

#include "app/rendering/ledger_blocks.h"

namespace kestrel {

using namespace pdf;

namespace {

constexpr double kSides = 40;

using layout::style;

// Insets for a full-width block: the side margin left and right, a chosen gap above and nothing
// below. Spacing between blocks therefore comes from the lower block alone, and gaps don't add up.
Insets sides(double above)
{
    return Insets{kSides, above, kSides, 0};
}

} // namespace

std::unique_ptr<FlowDocument> executiveNavyLayout(const DocumentBlocks &blocks, const DocStyle &s, bool isInvoice)
{
    const DocumentPageInput &page = blocks.page();
    const DocumentInputs &in = page.inputs;
    const DocumentPageData &d = blocks.data();
    const CompanySettings &company = page.company;
    const LedgerBlocks ledger(blocks);
    const QString termLabel = isInvoice ? QStringLiteral("Due Date") : QStringLiteral("Valid Until");

    auto doc = std::make_unique<FlowDocument>(a4Size());

    // Header: the company beside the framed title box.
    QList<NodePtr> left;
    if (!page.assets.logo.isNull())
        left << image(page.assets.logo, QSizeF(44, 44), ImageFit::Contain) << vspace(8);
    left << text(d.companyDisplayName, style(18, s.darkText, true));
    // Tested after trimming, so a trading name of blanks leaves no empty line under the company
    // name.
    if (!company.tradingName.trimmed().isEmpty())
        left << text(company.tradingName, style(10, s.mutedText));
    if (!d.companyAddressLine.isEmpty())
        left << text(d.companyAddressLine, style(9, s.mutedText));
    if (!d.companyContactLine.isEmpty())
        left << text(d.companyContactLine, style(9, s.mutedText));
    // The title box goes into its row without a fixed width, so it is sized by its content, and
    // the flexible company column beside it takes what is left.
    NodePtr titleBox = box(column({text(d.title(isInvoice), style(12, s.accent, true, Qt::AlignRight, 1.5)), vspace(5),
                                   text(d.docRef, style(14, s.darkText, true, Qt::AlignRight)), vspace(6),
                                   text(QStringLiteral("Issued: ") + DocumentPageData::date(in.issueDate),
                                        style(8.5, s.mutedText, false, Qt::AlignRight)),
                                   text(termLabel + QStringLiteral(": ") + DocumentPageData::date(in.termDate),
                                        style(8.5, s.mutedText, false, Qt::AlignRight))},
                                  CrossAlign::End),
                           BoxStyle{.padding = Insets::symmetric(14, 12), .borderColor = s.accent, .borderWidth = 1.5,
                                    .corners = Corners::all(4)});
    doc->addBlock(row({flexItem(column(left, CrossAlign::Start)), RowItem(hspace(16)), RowItem(titleBox)}), sides(22));

    doc->addBlock(rule(1, s.rule), sides(18));

    // Client row: the client at the left, the summary box at the right.
    QList<NodePtr> client = {DocumentBlocks::secLabel(isInvoice ? QStringLiteral("BILLED TO")
                                                                : QStringLiteral("PREPARED FOR"),
                                                      s.accent),
                             vspace(4), text(in.clientName, style(13, s.darkText, true))};
    if (!in.clientAddress.trimmed().isEmpty())
        client << text(in.clientAddress, style(9.5, s.mutedText));
    if (!in.clientEmail.trimmed().isEmpty())
        client << text(in.clientEmail, style(9.5, s.mutedText));
    if (in.clientVatNumber && !in.clientVatNumber->trimmed().isEmpty())
        client << text(QStringLiteral("VAT: ") + *in.clientVatNumber, style(9.5, s.mutedText));
    QList<NodePtr> summary = {
        DocumentBlocks::kvRow(QStringLiteral("Date"), DocumentPageData::date(in.issueDate), s.darkText, s.mutedText),
        DocumentBlocks::kvRow(termLabel, DocumentPageData::date(in.termDate), s.darkText, s.mutedText)};
    if (!company.regNumber.isEmpty())
        summary << DocumentBlocks::kvRow(QStringLiteral("Reg no:"), company.regNumber, s.darkText, s.mutedText);
    // The balance is shown only for an invoice on which something has been paid. A quote shows the
    // total even if amountPaid is set, and so does an invoice with nothing paid. The label and the
    // amount both follow this one flag, so they can't disagree.
    const bool balance = isInvoice && in.amountPaid > 0;
    summary << vspace(5) << rule(1, s.rule) << vspace(5)
            << row({RowItem(text(balance ? QStringLiteral("BALANCE DUE") : QStringLiteral("TOTAL"),
                                 style(8, s.accent, true, Qt::AlignLeft, 1))),
                    RowItem(hspace(8)),
                    RowItem(text(DocumentPageData::money(balance ? d.balanceDue : d.total),
                                 style(12, s.darkText, true, Qt::AlignRight)))},
                   VAlign::Center, MainAlign::SpaceBetween);
    NodePtr summaryBox = box(column(summary), BoxStyle{.padding = Insets::all(12), .fill = s.lightFill,
                                                       .borderColor = s.rule, .borderWidth = 1,
                                                       .corners = Corners::all(4)});
    // Of the 515 points between the margins, the summary box takes 168 and the gap 16, which
    // leaves about 331 for the client's lines.
    doc->addBlock(row({flexItem(column(client, CrossAlign::Start)), RowItem(hspace(16)), fixedItem(summaryBox, 168)}),
                  sides(14));

    // The last argument keeps this line with what follows, so it can't be left alone at the foot
    // of a page while the table starts on the next.
    doc->addBlock(rule(1, s.rule), sides(12), true);

    // The last flag is true only for an invoice with VAT enabled; a quote passes false whatever
    // its VAT setting.
    doc->addTable(ledger.borderlessTable(s.accent, s.darkText, s.mutedText, s.rule, isInvoice && d.vatEnabled),
                  sides(10));

    // Lower row and acceptance move as one.
    QList<NodePtr> lowerLeft;
    if (!d.bankLine.isEmpty())
        lowerLeft << DocumentBlocks::secLabel(QStringLiteral("BANKING DETAILS"), s.accent) << vspace(4)
                  << text(d.bankLine, style(9, s.darkText, false, Qt::AlignLeft, 0, 1.8)) << vspace(10);
    if (d.notes && !d.notes->isEmpty())
        lowerLeft << DocumentBlocks::secLabel(QStringLiteral("NOTES"), s.accent) << vspace(4)
                  << text(*d.notes, style(9, s.mutedText, false, Qt::AlignLeft, 0, 1.8));
    // The width of 250 is given twice, to the stack and to the item that holds it, and both must
    // change together. With the 16-point gap, about 249 points remain for bank details and notes,
    // which wrap within them.
    QList<NodePtr> closing = {
        row({flexItem(column(lowerLeft)), RowItem(hspace(16)),
             fixedItem(ledger.totalsStack(isInvoice, s.accent, s.darkText, s.mutedText, s.rule, 250), 250)})};
    if (!isInvoice && page.showAcceptance)
        closing << vspace(14) << DocumentBlocks::sigBlock(s);
    doc->addBlock(column(closing), sides(12));

    // The accent bars on every page; the footer line under the lower one.
    const QString reference = (isInvoice ? QStringLiteral("Invoice ") : QStringLiteral("Quote ")) + d.docRef;
    const QString name = d.companyDisplayName;
    const QString compliance = d.companyComplianceLine;
    const QColor accent = s.accent;
    const QColor muted = s.mutedText;
    doc->setHeader([accent](const PageContext &ctx) -> NodePtr {
        // The first block brings its own 22 points above it. On later pages the header adds the
        // same 22, so content starts at the same distance from the bar.
        return ctx.pageNumber > 1 ? column({rule(4, accent), vspace(22)}) : rule(4, accent);
    });
    doc->setFooter([=](const PageContext &ctx) {
        QString last = reference;
        if (ctx.pageCount > 1)
            last += QStringLiteral(" · Page %1 of %2").arg(ctx.pageNumber).arg(ctx.pageCount);
        QList<RowItem> items = {RowItem(text(name, style(8, muted, true)))};
        if (!compliance.isEmpty())
            items << RowItem(text(compliance, style(8, muted, false, Qt::AlignHCenter)));
        items << RowItem(text(last, style(8, muted, false, Qt::AlignRight)));
        return column({rule(4, accent),
                       padded(row(items, VAlign::Center, MainAlign::SpaceBetween), Insets{kSides, 5, kSides, 9})});
    });
    return doc;
}

} // namespace kestrel
