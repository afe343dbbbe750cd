/*
 * Composes one A4 invoice or quote as a flow document and returns it for the caller to render. The
 * blocks are appended in reading order, with the full-width accent line as part of the body on
 * page 1 and as the running header from page 2 on. Most text comes from the prepared page data,
 * while the trading name and registration number are read from the company settings directly. Each
 * optional line is tested before it is added, so missing details leave no gap. The header and
 * footer callbacks hold copies of what they draw, since they are run after this function has
 * returned.
 */
#include "app/rendering/slate_minimal_layout.h"

#include "app/rendering/ledger_blocks.h"

namespace kestrel {

using namespace pdf;

namespace {

// Body blocks and footer share this inset. The accent line passes its own insets with zero sides
// to reach both page edges.
constexpr double kSides = 40;
const QColor kWhite(0xFF, 0xFF, 0xFF);

using layout::style;

// Only the space above can be chosen, so the gap between two blocks comes from the lower one.
Insets sides(double above)
{
    return Insets{kSides, above, kSides, 0};
}

} // namespace

std::unique_ptr<FlowDocument> slateMinimalLayout(const DocumentBlocks &blocks, const DocStyle &s, bool isInvoice)
{
    const DocumentPageInput &page = blocks.page();
    const DocumentInputs &in = page.inputs;
    const DocumentPageData &d = blocks.data();
    const CompanySettings &company = page.company;
    const QString termLabel = isInvoice ? QStringLiteral("Due Date") : QStringLiteral("Valid Until");

    auto doc = std::make_unique<FlowDocument>(a4Size());

    // 1. Header: title and company name, reference and dates.
    const NodePtr titles = column({text(d.title(isInvoice), style(16, s.accent, true, Qt::AlignLeft, 1.5)), vspace(6),
                                   text(d.companyDisplayName, style(20, s.darkText, true))});
    // These lines are aligned right inside a column that is itself aligned to its end, so short
    // and long lines finish on the same edge.
    const NodePtr dates = column({text(d.docRef, style(12, s.darkText, false, Qt::AlignRight)),
                                  text(QStringLiteral("Issued: ") + DocumentPageData::date(in.issueDate),
                                       style(9, s.mutedText, false, Qt::AlignRight)),
                                  text(termLabel + QStringLiteral(": ") + DocumentPageData::date(in.termDate),
                                       style(9, s.mutedText, false, Qt::AlignRight))},
                                 CrossAlign::End);
    // Page 1 has no running header, so these 32 points are its whole top margin.
    doc->addBlock(row({flexItem(titles), RowItem(hspace(16)), RowItem(dates)}, VAlign::Center), sides(32));

    // 2. The accent line across the whole page; later pages open with it.
    doc->addBlock(rule(4, s.accent), Insets{0, 12, 0, 0});
    const QColor accent = s.accent;
    // The null node on page 1 avoids a second accent line, as the body already holds one. On later
    // pages 4 points of line and 28 of space make 32, the same depth as the space above the title
    // on page 1.
    doc->setHeader([accent](const PageContext &ctx) -> NodePtr {
        return ctx.pageNumber > 1 ? column({rule(4, accent), vspace(28)}) : nullptr;
    });

    // 3. Company row: logo, details, and the soft details box.
    QList<RowItem> companyRow;
    // The image and its gap are added as a pair, so a company without a logo has its details start
    // at the margin.
    if (!page.assets.logo.isNull())
        companyRow << fixedItem(image(page.assets.logo, QSizeF(48, 48), ImageFit::Contain), 48)
                   << RowItem(hspace(12));
    // This list may stay empty. Its column is still added as the flexible item, because that is
    // what keeps the soft box at the right margin.
    QList<NodePtr> details;
    if (!company.tradingName.trimmed().isEmpty())
        details << text(company.tradingName, style(10, s.mutedText));
    if (!d.companyAddressLine.isEmpty())
        details << text(d.companyAddressLine, style(9, s.mutedText));
    if (!d.companyContactLine.isEmpty())
        details << text(d.companyContactLine, style(9, s.mutedText));
    // Both dates are also in the header. Here they are laid out as label and value pairs, with the
    // same term label for invoice or quote.
    QList<NodePtr> keys = {DocumentBlocks::kvRow(QStringLiteral("Date"), DocumentPageData::date(in.issueDate),
                                                 s.darkText, s.mutedText),
                           DocumentBlocks::kvRow(termLabel, DocumentPageData::date(in.termDate), s.darkText,
                                                 s.mutedText)};
    if (!company.regNumber.isEmpty())
        keys << DocumentBlocks::kvRow(QStringLiteral("Reg no:"), company.regNumber, s.darkText, s.mutedText);
    // With A4 at about 595 points wide, the margins leave 515. The box takes 170 and the gap 16,
    // so the details get about 329, or 60 less when there is a logo.
    companyRow << flexItem(column(details, CrossAlign::Start)) << RowItem(hspace(16))
               << fixedItem(box(column(keys), BoxStyle{.padding = Insets::all(12), .fill = s.lightFill,
                                                      .corners = Corners::all(6)}),
                            170);
    doc->addBlock(row(companyRow), sides(20));

    // 4. Client row: the client beside the filled total box.
    QList<NodePtr> client = {DocumentBlocks::secLabel(isInvoice ? QStringLiteral("BILLED TO")
                                                                : QStringLiteral("PREPARED FOR"),
                                                      s.accent),
                             vspace(4), text(in.clientName, style(13, s.darkText, true))};
    // Blank-only fields are skipped, but a filled field is drawn untrimmed.
    if (!in.clientAddress.trimmed().isEmpty())
        client << text(in.clientAddress, style(9.5, s.mutedText));
    if (!in.clientEmail.trimmed().isEmpty())
        client << text(in.clientEmail, style(9.5, s.mutedText));
    // The text is white because the box behind it is filled with the accent colour.
    QList<NodePtr> total = {text(isInvoice ? QStringLiteral("TOTAL DUE") : QStringLiteral("ESTIMATE"),
                                 style(8, kWhite, true, Qt::AlignLeft, 1)),
                            vspace(6),
                            text(DocumentPageData::money(LedgerBlocks::headlineAmount(isInvoice, in, d)),
                                 style(28, kWhite, true, Qt::AlignRight))};
    if (d.vatEnabled)
        total << text(QStringLiteral("incl. VAT"), style(8, kWhite, false, Qt::AlignRight));
    // The fixed 180 keeps the total box the same width whatever the amount, and the client column
    // takes the rest.
    doc->addBlock(row({flexItem(column(client, CrossAlign::Start)), RowItem(hspace(16)),
                       fixedItem(box(column(total), BoxStyle{.padding = Insets::all(12), .fill = s.accent,
                                                            .corners = Corners::all(6)}),
                                 180)}),
                  sides(18), true);

    // 5. Items.
    doc->addTable(LedgerBlocks(blocks).borderlessTable(s.accent, s.darkText, s.mutedText, s.rule,
                                                       isInvoice && d.vatEnabled),
                  sides(16));

    // 6. Bank and notes beside the totals stamp; on a quote the acceptance follows, all as one block.
    QList<NodePtr> lower;
    // The closing gap of 10 is part of the bank section, so notes without a bank line start at the
    // top of the column.
    if (!d.bankLine.isEmpty())
        lower << DocumentBlocks::secLabel(QStringLiteral("BANKING DETAILS"), s.accent) << vspace(4)
              << text(d.bankLine, style(9, s.darkText, false, Qt::AlignLeft, 0, 1.8)) << vspace(10);
    // Notes are optional: presence is tested first, then emptiness, and only then is the value
    // read.
    if (d.notes && !d.notes->isEmpty())
        lower << DocumentBlocks::secLabel(QStringLiteral("NOTES"), s.accent) << vspace(4)
              << text(*d.notes, style(9, s.mutedText, false, Qt::AlignLeft, 0, 1.8));
    // The 220 is given both to the stamp and to its cell, and the two must be changed together.
    // The left column may be empty and still holds the stamp at the right margin.
    QList<NodePtr> closing = {row({flexItem(column(lower, CrossAlign::Start)), RowItem(hspace(16)),
                                   fixedItem(blocks.totalsStamp(isInvoice, s, 220), 220)},
                                  VAlign::Center)};
    // The acceptance block sits where the sister layouts put theirs, so the dialog's switch acts here too.
    if (!isInvoice && page.showAcceptance)
        closing << vspace(14) << DocumentBlocks::sigBlock(s);
    // Wrapping the parts in one column makes them a single block for the page flow.
    doc->addBlock(column(closing), sides(16));

    // 8 and 9. Rule and footer line at the foot of every page.
    const QString name = d.companyDisplayName;
    // Built once here, so that the footer callback holds a finished string and needs neither the
    // page data nor the flag.
    const QString reference = (isInvoice ? QStringLiteral("Invoice ") : QStringLiteral("Quote ")) + d.docRef;
    const QColor ruleColor = s.rule;
    const QColor muted = s.mutedText;
    // The capture is by value because the document keeps this callback after the locals are gone.
    doc->setFooter([=](const PageContext &ctx) {
        QString last = reference;
        if (ctx.pageCount > 1)
            last += QStringLiteral(" · Page %1 of %2").arg(ctx.pageNumber).arg(ctx.pageCount);
        return column({padded(rule(1, ruleColor), Insets{kSides, 0, kSides, 0}),
                       padded(row({RowItem(text(name, style(8, muted, true))), RowItem(hspace(12)),
                                   RowItem(text(last, style(8, muted, false, Qt::AlignRight)))},
                                  VAlign::Center, MainAlign::SpaceBetween),
                              Insets{kSides, 8, kSides, 10})});
    });
    return doc;
}

} // namespace kestrel
