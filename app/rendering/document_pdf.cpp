/*
 * Takes a page from its inputs to PDF bytes: it settles the logo, computes the figures, wraps both
 * in the shared blocks, and lets the template's layout produce the document. Building and page
 * counting follow the same steps, so their page numbers agree. The asynchronous entry first
 * fetches the pictures and then runs the same build. The remaining functions derive the file name,
 * the share subject and the starting template.
 */
#include "app/rendering/document_pdf.h"

#include "app/rendering/burgundy_counsel_layout.h"
#include "app/rendering/corporate_layout.h"
#include "app/rendering/document_asset_fetcher.h"
#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"
#include "app/rendering/document_page_data.h"
#include "app/rendering/emerald_brief_layout.h"
#include "app/rendering/executive_navy_layout.h"
#include "app/rendering/graphite_edge_layout.h"
#include "app/rendering/midnight_blueprint_layout.h"
#include "app/rendering/platinum_ledger_layout.h"
#include "app/rendering/slate_minimal_layout.h"

#include "platform/pdf/pdf_fonts.h"

namespace kestrel {

namespace {

// The stored logo stands in when no fetched one came with the page; undecodable bytes give none.
DocumentPageInput withStoredLogo(const DocumentPageInput &page)
{
    DocumentPageInput resolved = page;
    // A logo that came with the page wins; the stored bytes are decoded only when it is null. The
    // work is done on a copy, since the caller's page is const.
    if (resolved.assets.logo.isNull()) {
        const QByteArray bytes = page.company.logoBytes();
        if (!bytes.isEmpty())
            resolved.assets.logo = QImage::fromData(bytes);
    }
    return resolved;
}

std::unique_ptr<pdf::FlowDocument> layoutFor(const DocumentBlocks &blocks)
{
    const DocStyle &style = DocStyle::of(blocks.page().templ);
    // Any type other than a quote is laid out as an invoice.
    const bool isInvoice = !blocks.data().isQuote;
    switch (blocks.page().templ) {
    // Corporate leaves the switch for the return below it, which also catches a value no case
    // matches. Without a default label, compilers that check enum switches can report a template
    // added without a case.
    case DocTemplate::Corporate:
        break;
    case DocTemplate::ExecutiveNavy:
        return executiveNavyLayout(blocks, style, isInvoice);
    case DocTemplate::PlatinumLedger:
        return platinumLedgerLayout(blocks, style, isInvoice);
    case DocTemplate::EmeraldBrief:
        return emeraldBriefLayout(blocks, style, isInvoice);
    case DocTemplate::BurgundyCounsel:
        return burgundyCounselLayout(blocks, style, isInvoice);
    case DocTemplate::MidnightBlueprint:
        return midnightBlueprintLayout(blocks, style, isInvoice);
    case DocTemplate::GraphiteEdge:
        return graphiteEdgeLayout(blocks, style, isInvoice);
    case DocTemplate::SlateMinimal:
        return slateMinimalLayout(blocks, style, isInvoice);
    }
    return corporateLayout(blocks, style, isInvoice);
}

} // namespace

QByteArray DocumentPdf::build(const DocumentPageInput &page)
{
    // Comes before any layout is made, so that the fonts are registered by the time text is
    // measured.
    pdf::registerPdfFonts();
    // The blocks keep references to this page and to the figures, so both must be named locals
    // that outlive the blocks and the document. Temporaries would leave the references dangling.
    const DocumentPageInput resolved = withStoredLogo(page);
    const DocumentPageData data(resolved.inputs, resolved.company);
    const DocumentBlocks blocks(resolved, data);
    const std::unique_ptr<pdf::FlowDocument> doc = layoutFor(blocks);
    const QString title = resolved.inputs.docType.trimmed() + QLatin1Char(' ') + data.docRef;
    return doc->toPdf(pdf::PdfInfo{title, data.companyDisplayName});
}

// The parameters are taken by value because the coroutine may suspend during the fetch, when
// references to the caller's objects could go stale. The fetch gets copies, and the originals are
// moved into the page only afterwards.
QCoro::Task<QByteArray> DocumentPdf::fetchAndBuild(DocumentInputs inputs, CompanySettings company, DocTemplate templ,
                                                   bool showAcceptance)
{
    DocumentPageInput page;
    // The task is made on a line of its own: copies of aggregates inside an awaiting statement are
    // destroyed twice by our compiler.
    QCoro::Task<DocumentAssets> fetching = DocumentAssetFetcher::fetch(inputs, company);
    page.assets = co_await std::move(fetching);
    page.inputs = std::move(inputs);
    page.company = std::move(company);
    page.templ = templ;
    page.showAcceptance = showAcceptance;
    co_return build(page);
}

int DocumentPdf::pageCount(const DocumentPageInput &page)
{
    pdf::registerPdfFonts();
    const DocumentPageInput resolved = withStoredLogo(page);
    const DocumentPageData data(resolved.inputs, resolved.company);
    const DocumentBlocks blocks(resolved, data);
    return layoutFor(blocks)->pageCount();
}

QString DocumentPdf::fileName(const DocumentInputs &inputs)
{
    // Spaces are replaced in the type only; those in the number stay. "Tax Invoice" with number
    // "INV/7" becomes "Tax_Invoice_INV_7.pdf", the slash being replaced in the loop below.
    QString name = QString(inputs.docType).replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1Char('_') +
                   inputs.number;
    // Characters no file system takes in a name (and control characters) would break the share.
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return name + QStringLiteral(".pdf");
}

QString DocumentPdf::shareSubject(const DocumentInputs &inputs)
{
    return inputs.docType + QLatin1Char(' ') + inputs.number;
}

DocTemplate DocumentPdf::currentTemplate(std::optional<DocTemplate> picked, const DocumentInputs &inputs,
                                         const CompanySettings &company)
{
    // The optional tells "nothing picked" apart from a deliberate pick of Corporate, which must
    // win over the other two sources.
    if (picked)
        return *picked;
    if (inputs.templ)
        return *inputs.templ;
    return company.defaultDocTemplate();
}

} // namespace kestrel
