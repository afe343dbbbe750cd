/*
 * Composes a plain A4 quote or invoice with thin rules between its sections. The code collects
 * small columns of text, leaves out those parts that have no content, and adds them to the
 * document in reading order. The item table sits between the parties and the closing block. The
 * footer and later-page header are callbacks that run after this function has returned, so they
 * hold their own copies of what they draw.
 */
#include "app/rendering/corporate_layout.h"

namespace kestrel {

using namespace pdf;

namespace {

// Side margin shared by the blocks, the table and the footer, which keeps their edges in line.
constexpr double kSides = 40;

using layout::style;

// The bottom inset is zero, so the space between two blocks is set by the lower one alone.
// sides(14) gives 40 left, 14 above, 40 right and 0 below.
Insets sides(double above)
{
    return Insets{kSides, above, kSides, 0};
}

} // namespace

std::unique_ptr<FlowDocument> corporateLayout(const DocumentBlocks &blocks, const DocStyle &s, bool isInvoice)
{
    const DocumentPageInput &page = blocks.page();
    const DocumentInputs &in = page.inputs;
    const DocumentPageData &d = blocks.data();
    const CompanySettings &company = page.company;
    // Used in both the title block and the details list, so the two places cannot name the date
    // differently.
    const QString dateLabel = isInvoice ? QStringLiteral("Due Date") : QStringLiteral("Valid Until");

    auto doc = std::make_unique<FlowDocument>(a4Size());

    // 1. Header: the company on the left, the title block on the right.
    QList<NodePtr> left;
    // Contain keeps the logo's proportions within 50 by 50. Its gap is added with it, so a company
    // without a logo starts with its name.
    if (!page.assets.logo.isNull())
        left << image(page.assets.logo, QSizeF(50, 50), ImageFit::Contain) << vspace(10);
    left << text(d.companyDisplayName, style(20, s.darkText, true));
    if (!company.tradingName.trimmed().isEmpty())
        left << text(company.tradingName, style(10, s.mutedText));
    if (!d.companyAddressLine.isEmpty())
        left << text(d.companyAddressLine, style(9, s.mutedText));
    if (!d.companyContactLine.isEmpty())
        left << text(d.companyContactLine, style(9, s.mutedText));
    // Aligned to the end so that title, reference and dates share one right edge whatever their
    // lengths.
    NodePtr right = column({text(d.title(isInvoice), style(24, s.darkText, true, Qt::AlignRight, 0.5)), vspace(5),
                            text(d.docRef, style(11, s.accent, true, Qt::AlignRight, 0.5)), vspace(4),
                            text(QStringLiteral("Issued: ") + DocumentPageData::date(in.issueDate),
                                 style(9, s.mutedText, false, Qt::AlignRight)),
                            text(dateLabel + QStringLiteral(": ") + DocumentPageData::date(in.termDate),
                                 style(9, s.mutedText, false, Qt::AlignRight))},
                           CrossAlign::End);
    // The 32 above is the top margin of page 1. Later pages get theirs from the header callback at
    // the end, so the two values should change together.
    doc->addBlock(row({flexItem(column(left, CrossAlign::Start)), RowItem(hspace(16)), RowItem(right)}), sides(32));

    // 2. Rule.
    doc->addBlock(rule(1, s.rule), sides(16));

    // 3. Parties.
    QList<NodePtr> client = {DocumentBlocks::secLabel(isInvoice ? QStringLiteral("BILLED TO")
                                                                : QStringLiteral("PREPARED FOR"),
                                                      s.accent),
                             vspace(4), text(in.clientName, style(12, s.darkText, true))};
    // Contact lines holding only spaces are dropped, while the others are printed as entered.
    if (!in.clientAddress.trimmed().isEmpty())
        client << text(in.clientAddress, style(9.5, s.mutedText));
    if (!in.clientEmail.trimmed().isEmpty())
        client << text(in.clientEmail, style(9.5, s.mutedText));
    // The VAT number is optional; the presence test must come first because the value is
    // dereferenced after it.
    if (in.clientVatNumber && !in.clientVatNumber->trimmed().isEmpty())
        client << text(QStringLiteral("VAT: ") + *in.clientVatNumber, style(9.5, s.mutedText));
    // Repeats the reference and dates of the title block as label and value pairs, in the same
    // colours throughout.
    QList<NodePtr> details = {DocumentBlocks::secLabel(isInvoice ? QStringLiteral("INVOICE DETAILS")
                                                                 : QStringLiteral("QUOTE DETAILS"),
                                                       s.accent),
                              vspace(4),
                              DocumentBlocks::kvRow(isInvoice ? QStringLiteral("Invoice No.") : QStringLiteral("Quote No."),
                                                    d.docRef, s.darkText, s.mutedText),
                              DocumentBlocks::kvRow(QStringLiteral("Date"), DocumentPageData::date(in.issueDate),
                                                    s.darkText, s.mutedText),
                              DocumentBlocks::kvRow(dateLabel, DocumentPageData::date(in.termDate), s.darkText,
                                                    s.mutedText)};
    // Added last, so a company without a registration number just has a shorter list.
    if (!company.regNumber.isEmpty())
        details << DocumentBlocks::kvRow(QStringLiteral("Reg no:"), company.regNumber, s.darkText, s.mutedText);
    // The client column takes the free width and wraps within it; the details column is not
    // flexible.
    doc->addBlock(row({flexItem(column(client, CrossAlign::Start)), RowItem(hspace(24)), RowItem(column(details))}),
                  sides(14));

    // 4. Rule, kept with the table's first rows.
    doc->addBlock(rule(1, s.rule), sides(12), true);

    // 5. Items: rows flow onto further pages, each piece under its own header row.
    doc->addTable(blocks.numberedTable(s, isInvoice && d.vatEnabled), sides(10));

    // 6 and 7. Settlement and acceptance follow the last row and move as one.
    QList<NodePtr> settlementLeft;
    // The gap after the bank line belongs to the banking section, so notes without banking details
    // start level with the totals.
    if (!d.bankLine.isEmpty())
        settlementLeft << DocumentBlocks::secLabel(QStringLiteral("BANKING DETAILS"), s.accent) << vspace(4)
                       << text(d.bankLine, style(9, s.darkText, false, Qt::AlignLeft, 0, 1.8)) << vspace(10);
    if (d.notes && !d.notes->isEmpty())
        settlementLeft << DocumentBlocks::secLabel(QStringLiteral("NOTES & TERMS"), s.accent) << vspace(4)
                       << text(*d.notes, style(9, s.mutedText, false, Qt::AlignLeft, 0, 1.8));
    // The totals keep a fixed width of 210. On A4, about 595 points wide, the left column gets
    // roughly 595 - 80 - 16 - 210 = 289. It stays in the row even when empty, which holds the
    // totals on the right.
    QList<NodePtr> closing = {row({flexItem(column(settlementLeft)), RowItem(hspace(16)),
                                   fixedItem(blocks.totalsStamp(isInvoice, s), 210)})};
    // An invoice never gets the signature block; a quote gets it only when the page input asks for
    // acceptance. Being in the same column, it moves with the totals.
    if (!isInvoice && page.showAcceptance)
        closing << vspace(14) << DocumentBlocks::sigBlock(s);
    doc->addBlock(column(closing), sides(14));

    // 8 to 10. The footer at the bottom of every page; with more than one page it counts them.
    const QString reference = (isInvoice ? QStringLiteral("Invoice ") : QStringLiteral("Quote ")) + d.docRef;
    // Copied out of the page data and the style because the footer callback lives on in the
    // returned document, where references to the arguments could no longer be relied on.
    const QString name = d.companyDisplayName;
    const QString compliance = d.companyComplianceLine;
    const QColor ruleColor = s.rule;
    const QColor muted = s.mutedText;
    // Called with the page at hand, so the count is read from the context each time. A quote with
    // reference 12 on page 1 of 2 ends in "Quote 12 · Page 1 of 2"; on a single page the counter
    // is left out.
    doc->setFooter([=](const PageContext &ctx) {
        QString last = reference;
        if (ctx.pageCount > 1)
            last += QStringLiteral(" · Page %1 of %2").arg(ctx.pageNumber).arg(ctx.pageCount);
        QList<RowItem> items = {RowItem(text(name, style(8, muted, true)))};
        // With a compliance line the row has three items and that line falls between the outer
        // two. Without it the name and the reference still go to opposite ends, with no empty item
        // between them.
        if (!compliance.isEmpty())
            items << RowItem(text(compliance, style(8, muted, false, Qt::AlignHCenter)));
        items << RowItem(text(last, style(8, muted, false, Qt::AlignRight)));
        // The rule and the text row are padded separately since they need different space above
        // and below.
        return column({padded(rule(1, ruleColor), Insets{kSides, 0, kSides, 0}),
                       padded(row(items, VAlign::Center, MainAlign::SpaceBetween), Insets{kSides, 6, kSides, 14})});
    });
    // Pages after the first start their rows where the header's top margin would be.
    doc->setHeader([](const PageContext &ctx) -> NodePtr { return ctx.pageNumber > 1 ? vspace(32) : nullptr; });
    return doc;
}

} // namespace kestrel
