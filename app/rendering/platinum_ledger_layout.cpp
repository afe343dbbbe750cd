/*
 * Composes one A4 invoice or quote as a flow document and hands it back unrendered to the caller.
 * Blocks are appended from the top of the page downwards, so the order of the addBlock and
 * addTable calls is the reading order. The isInvoice flag picks the wording, decides whether the
 * table gets its VAT flag and keeps the acceptance block to quotes. The running header and footer
 * are callbacks that receive the page number and count, so they carry their own copies of the
 * strings and colours they draw.
 */
#include "app/rendering/platinum_ledger_layout.h"

#include "app/rendering/ledger_blocks.h"

namespace kestrel {

using namespace pdf;

namespace {

// The body blocks and the footer line share this inset, so their edges line up. The heavy bars in
// the header and footer take no inset.
constexpr double kSides = 40;
const QColor kWhite(0xFF, 0xFF, 0xFF);

using layout::style;

// The bottom inset is zero, so the space between two blocks is set by the lower one alone.
Insets sides(double above)
{
    return Insets{kSides, above, kSides, 0};
}

// The quote's closing sentence follows its own term: the days from issue to term, or the term
// date itself when it is not after the issue date.
QString quoteValidity(const QDate &issued, const QDate &term)
{
    // Without a term there is nothing to state, and the footer gets an empty sentence.
    if (!term.isValid())
        return {};
    // The count excludes the issue day: issued on 1 March with a term of 31 March gives 30 days. A
    // missing issue date counts as 0, which leads past both day wordings to the one that names the
    // date.
    const qint64 days = issued.isValid() ? issued.daysTo(term) : 0;
    if (days == 1)
        return QStringLiteral("Quote valid for 1 day.");
    if (days > 1)
        return QStringLiteral("Quote valid for %1 days.").arg(days);
    return QStringLiteral("Quote valid until %1.").arg(DocumentPageData::date(term));
}

} // namespace

std::unique_ptr<FlowDocument> platinumLedgerLayout(const DocumentBlocks &blocks, const DocStyle &s, bool isInvoice)
{
    const DocumentPageInput &page = blocks.page();
    const DocumentInputs &in = page.inputs;
    const DocumentPageData &d = blocks.data();
    const LedgerBlocks ledger(blocks);
    const QString termLabel = isInvoice ? QStringLiteral("DUE DATE") : QStringLiteral("VALID UNTIL");

    auto doc = std::make_unique<FlowDocument>(a4Size());

    // Header: logo, company, and the title over the reference chip.
    QList<RowItem> header;
    // The logo and its gap go in together, so without a logo the company column starts right at
    // the margin.
    if (!page.assets.logo.isNull())
        header << RowItem(image(page.assets.logo, QSizeF(50, 50), ImageFit::Contain)) << RowItem(hspace(12));
    QList<NodePtr> company = {text(d.companyDisplayName, style(18, s.darkText, true))};
    for (const QString &line : {d.companyAddressLine, d.companyContactLine, d.companyComplianceLine})
        if (!line.isEmpty())
            company << text(line, style(9, s.mutedText));
    NodePtr chip = box(text(d.docRef, style(11, kWhite, true)),
                       BoxStyle{.padding = Insets::symmetric(10, 4), .fill = s.accent});
    NodePtr titleColumn = column({text(d.title(isInvoice), style(22, s.darkText, true, Qt::AlignRight, 1)), vspace(4),
                                  chip, vspace(4),
                                  text(QStringLiteral("Issued: ") + DocumentPageData::date(in.issueDate),
                                       style(9, s.mutedText, false, Qt::AlignRight)),
                                  text(termLabel + QStringLiteral(": ") + DocumentPageData::date(in.termDate),
                                       style(9, s.mutedText, true, Qt::AlignRight))},
                                 CrossAlign::End);
    // The flexible company column takes the spare width, which pushes the title column to the
    // right margin.
    header << flexItem(column(company, CrossAlign::Start)) << RowItem(hspace(16)) << RowItem(titleColumn);
    doc->addBlock(row(header), sides(20));

    doc->addBlock(rule(2, s.accent), sides(14));

    // Client row: the client beside the framed amount box.
    QList<NodePtr> client = {DocumentBlocks::secLabel(isInvoice ? QStringLiteral("BILL TO")
                                                                : QStringLiteral("PREPARED FOR"),
                                                      s.mutedText),
                             vspace(4), text(in.clientName, style(13, s.darkText, true))};
    // Trimming serves the test only: a field of blanks is skipped, while a filled one is drawn as
    // it was entered.
    if (!in.clientAddress.trimmed().isEmpty())
        client << text(in.clientAddress, style(9.5, s.mutedText));
    if (!in.clientEmail.trimmed().isEmpty())
        client << text(in.clientEmail, style(9.5, s.mutedText));
    // The VAT number is optional, so its presence is tested before it is dereferenced. It does not
    // depend on whether VAT is enabled for the document.
    if (in.clientVatNumber && !in.clientVatNumber->trimmed().isEmpty())
        client << text(QStringLiteral("VAT: ") + *in.clientVatNumber, style(9.5, s.mutedText));
    QList<NodePtr> amount = {
        text(isInvoice ? QStringLiteral("AMOUNT DUE") : QStringLiteral("ESTIMATE TOTAL"),
             style(8, s.mutedText, true, Qt::AlignRight, 1)),
        vspace(2),
        text(DocumentPageData::money(LedgerBlocks::headlineAmount(isInvoice, in, d)),
             style(24, s.darkText, true, Qt::AlignRight))};
    if (d.vatEnabled)
        amount << text(QStringLiteral("VAT inclusive"), style(8, s.mutedText, false, Qt::AlignRight));
    NodePtr amountBox = box(column(amount, CrossAlign::End),
                            BoxStyle{.padding = Insets::symmetric(20, 14), .borderColor = s.accent, .borderWidth = 2});
    doc->addBlock(row({flexItem(column(client, CrossAlign::Start)), RowItem(hspace(16)), RowItem(amountBox)},
                      VAlign::Center),
                  sides(14));

    doc->addBlock(rule(1.5, s.rule), sides(12), true);

    // A quote passes false here even when VAT is enabled.
    doc->addTable(ledger.heavyBorderTable(s.darkText, s.mutedText, s.rule, isInvoice && d.vatEnabled), sides(10));

    // Totals, banking and notes, and acceptance move as one.
    QList<NodePtr> closing = {
        row({flexItem(spacer(0, 0)),
             fixedItem(ledger.totalsStack(isInvoice, s.accent, s.darkText, s.mutedText, s.rule, 260), 260)})};
    // Absent and empty notes count as the same, and this flag guards the dereference of the
    // optional below.
    const bool hasNotes = d.notes && !d.notes->isEmpty();
    // With neither bank line nor notes no box is built, and no empty frame is left on the page.
    if (!d.bankLine.isEmpty() || hasNotes) {
        QList<NodePtr> inner;
        if (!d.bankLine.isEmpty()) {
            inner << DocumentBlocks::secLabel(QStringLiteral("BANKING DETAILS"), s.accent) << vspace(4)
                  << text(d.bankLine, style(9, s.darkText, false, Qt::AlignLeft, 0, 1.8));
            // The gap belongs between the two parts, so a box with the bank line alone gets no
            // extra space at its foot.
            if (hasNotes)
                inner << vspace(8);
        }
        if (hasNotes)
            inner << DocumentBlocks::secLabel(QStringLiteral("NOTES & TERMS"), s.accent) << vspace(4)
                  << text(*d.notes, style(9, s.mutedText, false, Qt::AlignLeft, 0, 1.8));
        closing << vspace(12)
                << box(column(inner), BoxStyle{.padding = Insets::all(10), .fill = s.tint, .borderColor = s.rule,
                                               .borderWidth = 1});
    }
    if (!isInvoice && page.showAcceptance)
        closing << vspace(14) << DocumentBlocks::sigBlock(s);
    doc->addBlock(column(closing), sides(10));

    // The heavy bars on every page; the footer's sentence under the lower one.
    const QString sentence = isInvoice ? QStringLiteral("Thank you for your business.")
                                       : quoteValidity(in.issueDate, in.termDate);
    // The callbacks outlive this call because the document is returned with them. They therefore
    // capture these local copies and not the references to the blocks and the style, which may be
    // gone by the time pages are drawn.
    const QString name = d.companyDisplayName;
    const QColor accent = s.accent;
    const QColor dark = s.darkText;
    const QColor muted = s.mutedText;
    // On page 1 the first block brings its own 20 points of space. Later pages start with whatever
    // content flows there, so the header supplies the same 20 points under the bar.
    doc->setHeader([accent](const PageContext &ctx) -> NodePtr {
        return ctx.pageNumber > 1 ? column({rule(8, accent), vspace(20)}) : rule(8, accent);
    });
    // The page text is added only when there is more than one page.
    doc->setFooter([=](const PageContext &ctx) {
        QString last = sentence;
        if (ctx.pageCount > 1)
            last += QStringLiteral(" · Page %1 of %2").arg(ctx.pageNumber).arg(ctx.pageCount);
        return column({rule(8, accent),
                       padded(row({RowItem(text(name, style(8, dark, true))), RowItem(hspace(12)),
                                   RowItem(text(last, style(8, muted, false, Qt::AlignRight)))},
                                  VAlign::Center, MainAlign::SpaceBetween),
                              Insets{kSides, 5, kSides, 8})});
    });
    return doc;
}

} // namespace kestrel
