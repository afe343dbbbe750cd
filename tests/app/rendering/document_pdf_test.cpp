/*
 * Builds PDFs from sample quotes and invoices and reads them back to pin down what stands on the
 * page. A sample's inputs are changed field by field, wrapped by samplePage and handed to
 * DocumentPdf::build; the text of the result then goes through flat, so the assertions compare
 * words and amounts, not positions. Where text can't answer, the raw bytes are searched for image
 * and font entries, or QPdfDocument loads the file for page size and pictures. The tests share no
 * state, so their order doesn't matter.
 */
#include "app/rendering/document_pdf.h"
#include "tests/support/pdf_text.h"
#include "tools/render_samples/sample_fixtures.h"

#include <QDir>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using samples::samplePage;

// Text extraction may break a line anywhere white space stands; compare on single spaces.
QString flat(const QString &text)
{
    // The copy is needed because replace works in place and text is const. A line break followed
    // by two spaces becomes one space; white space at either end also shrinks to one space but
    // isn't trimmed away.
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

QString allText(const QByteArray &pdf)
{
    // The space between pages keeps the last word of one page from fusing with the first word of
    // the next.
    return flat(test::pdfPageTexts(pdf).join(QLatin1Char(' ')));
}

// Takes the inputs by value, so the caller's sample keeps its own rates.
DocumentInputs withoutVat(DocumentInputs in)
{
    for (DocPreviewItem &item : in.items)
        item.vatRate = 0;
    return in;
}

TEST(DocumentPdf, QuoteAndInvoiceWithAndWithoutVat)
{
    // Both lists hold case-sensitive substrings of the flattened page. TOTAL is also found inside
    // TOTAL DUE, which is why the quote has to name TOTAL DUE as absent.
    struct Case {
        const char *name;
        DocumentInputs inputs;
        QStringList present;
        QStringList absent;
    };
    // The amounts hang together: 15,913.00 less 10 % (1,591.30) is 14,321.70, and VAT of 1,928.88
    // makes 16,250.58. A 40 % deposit rounds to 6,500.23 and leaves 9,750.35. With the rates at
    // zero the total stays at 14,321.70. A new price or rate in the samples has to be carried
    // through these strings.
    const QList<Case> cases = {
        {"quote with VAT", samples::sampleQuote(),
         {"QUOTATION", "QUO-2026-0017", "PREPARED FOR", "QUOTE DETAILS", "Quote No.", "Valid Until: 4 Apr 2026",
          "Issued: 5 Mar 2026", "VAT: 4987654321", "Website design and build", "Subtotal", "R 15,913.00",
          "Discount (10%)", "- R 1,591.30", "VAT R 1,928.88", "Deposit (40%)", "Balance after deposit",
          "R 9,750.35", "TOTAL", "R 16,250.58", "CLIENT ACCEPTANCE", "Authorised Signature", "NOTES & TERMS",
          "Includes two rounds", "BANKING DETAILS", "Quote QUO-2026-0017", "Reg no:"},
         {"EXCL.VAT", "TOTAL DUE", "Page 1 of"}},
        {"invoice with VAT", samples::sampleInvoice(),
         {"TAX INVOICE", "INV-2026-0042", "BILLED TO", "INVOICE DETAILS", "Invoice No.", "Due Date: 4 Apr 2026",
          "EXCL.VAT", "R 1,875.00", "VAT R 1,928.88", "TOTAL DUE", "R 16,250.58", "Deposit Balance",
          "Payment within 30 days", "Invoice INV-2026-0042"},
         {"CLIENT ACCEPTANCE", "Balance after deposit", "Amount Paid", "BALANCE DUE", "QUOTATION"}},
        {"quote without VAT", withoutVat(samples::sampleQuote()),
         {"QUOTATION", "R 14,321.70", "TOTAL"},
         {"EXCL.VAT", "VAT R"}},
        {"invoice without VAT", withoutVat(samples::sampleInvoice()),
         {"INVOICE", "R 14,321.70", "TOTAL DUE"},
         {"TAX INVOICE", "EXCL.VAT", "VAT R"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList pages = test::pdfPageTexts(DocumentPdf::build(samplePage(c.inputs)));
        // first() below needs a non-empty list. A failed ASSERT leaves the whole test, so later
        // cases don't run, while the EXPECT checks carry on.
        ASSERT_EQ(pages.size(), 1);
        const QString text = flat(pages.first());
        for (const QString &want : c.present)
            EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n in: " << text.toStdString();
        for (const QString &unwanted : c.absent)
            EXPECT_FALSE(text.contains(unwanted)) << unwanted.toStdString();
    }
}

TEST(DocumentPdf, PaymentsShapeTheStamp)
{
    DocumentInputs part = samples::sampleInvoice();
    // 1,000.00 paid of 16,250.58 leaves 15,250.58, and the stamp changes its wording to BALANCE
    // DUE. Label and amount can be matched as one string because flat reduces the gap between them
    // to a space.
    part.amountPaid = 1000;
    QString text = allText(DocumentPdf::build(samplePage(part)));
    EXPECT_TRUE(text.contains(QStringLiteral("Amount Paid - R 1,000.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("BALANCE DUE R 15,250.58")));

    DocumentInputs full = samples::sampleInvoice();
    // More than the total of 16,250.58: the stamp stops at zero instead of showing -3,749.42, and
    // the payment and deposit lines disappear.
    full.amountPaid = 20000;
    text = allText(DocumentPdf::build(samplePage(full)));
    EXPECT_FALSE(text.contains(QStringLiteral("Amount Paid")));
    EXPECT_FALSE(text.contains(QStringLiteral("Deposit Balance")));
    EXPECT_TRUE(text.contains(QStringLiteral("TOTAL DUE R 0.00")));

    // A fixed deposit above the total shows as the total, as it is stored.
    DocumentInputs big = samples::sampleQuote();
    big.depositMode = QStringLiteral("amount");
    big.depositAmount = 50000;
    text = allText(DocumentPdf::build(samplePage(big)));
    EXPECT_TRUE(text.contains(QStringLiteral("Deposit (amount) R 16,250.58")));
    EXPECT_TRUE(text.contains(QStringLiteral("Balance after deposit R 0.00")));
}

TEST(DocumentPdf, AcceptanceToggleSampleModeAndBareCompany)
{
    DocumentPageInput page = samplePage(samples::sampleQuote());
    page.showAcceptance = false;
    EXPECT_FALSE(allText(DocumentPdf::build(page)).contains(QStringLiteral("CLIENT ACCEPTANCE")));

    DocumentInputs preview = samples::sampleQuote();
    preview.number = QStringLiteral("Preview");
    const QString previewText = allText(DocumentPdf::build(samplePage(preview)));
    EXPECT_EQ(previewText.count(QStringLiteral("PREVIEW")), 3); // under the title, number row, footer
    // The search is case-sensitive, so this catches a place that prints the number as given and
    // not in capitals.
    EXPECT_FALSE(previewText.contains(QStringLiteral("Preview")));

    // No numbers, no bank, no notes or terms, logo bytes that are no picture: the page still builds.
    DocumentPageInput bare = samplePage(samples::sampleInvoice());
    bare.company = CompanySettings{};
    // Cleared separately so that a default name in CompanySettings can't stand in; the page then
    // falls back to the word Company.
    bare.company.companyName = QString();
    bare.company.logoBytesBase64 = QString::fromLatin1(QByteArray("not a picture").toBase64());
    bare.assets = DocumentAssets{};
    bare.inputs.items.clear();
    const QString text = allText(DocumentPdf::build(bare));
    EXPECT_TRUE(text.contains(QStringLiteral("TOTAL DUE R 0.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("Company")));
    EXPECT_FALSE(text.contains(QStringLiteral("Reg no:")));
    EXPECT_FALSE(text.contains(QStringLiteral("BANKING DETAILS")));
    EXPECT_FALSE(text.contains(QStringLiteral("NOTES & TERMS")));
}

TEST(DocumentPdf, LongInvoiceFlowsOntoMorePages)
{
    const QByteArray bytes = DocumentPdf::build(samplePage(samples::sampleLongInvoice()));
    const QStringList pages = test::pdfPageTexts(bytes);
    ASSERT_GE(pages.size(), 2);
    // Taken from the file itself, so the test accepts any length from two pages up and still
    // checks the numbering against it.
    const int count = int(pages.size());
    QString all;
    for (int i = 0; i < count; ++i) {
        const QString text = flat(pages[i]);
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(text.contains(QStringLiteral("Invoice INV-2026-0043 · Page %1 of %2").arg(i + 1).arg(count)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("DESCRIPTION"))); // the header row on every page
        EXPECT_TRUE(text.contains(QStringLiteral("Karoo Ridge Projects (Pty) Ltd")));
        // Comparing two booleans tests both directions: the total must be on the last page and
        // must be missing from the pages before it.
        EXPECT_EQ(text.contains(QStringLiteral("TOTAL DUE")), i == count - 1);
        all += text + QLatin1Char(' ');
    }
    for (int n = 1; n <= 60; ++n) {
        const QString name = QStringLiteral("Service line %1").arg(n, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(all.count(name), 1) << name.toStdString();
    }
    // A three-line row stays whole on one page.
    for (const QString &page : pages) {
        if (flat(page).contains(QStringLiteral("Service line 30"))) {
            EXPECT_TRUE(flat(page).contains(QStringLiteral("Parts billed separately")));
        }
    }
    const QString last = flat(pages.last());
    EXPECT_TRUE(last.contains(QStringLiteral("TOTAL DUE R 6,900.00"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("BANKING DETAILS")));
    // pageCount has to agree with the pages that build really writes for the same input.
    EXPECT_EQ(DocumentPdf::pageCount(samplePage(samples::sampleLongInvoice())), count);

    // A one-page document keeps its plain footer.
    const QString single = allText(DocumentPdf::build(samplePage(samples::sampleInvoice())));
    EXPECT_FALSE(single.contains(QStringLiteral("Page 1 of")));
}

TEST(DocumentPdf, PicturesOnlyWhereTheyLoaded)
{
    // Image objects: the logo (with its transparency mask) and the first line's picture.
    const qsizetype all = DocumentPdf::build(samplePage(samples::sampleInvoice())).count("/Subtype /Image");
    // A picture that failed to load leaves the description alone, with no empty box.
    DocumentPageInput page = samplePage(samples::sampleInvoice());
    // The line itself stays in the inputs and just its loaded picture goes, so the image count
    // drops by one while the logo and its mask remain.
    page.assets.itemImages.clear();
    const QByteArray bytes = DocumentPdf::build(page);
    EXPECT_EQ(bytes.count("/Subtype /Image"), all - 1);
    EXPECT_TRUE(allText(bytes).contains(QStringLiteral("Website design and build")));
    // The logo is present both as encoded bytes and as a decoded image, so both are emptied before
    // expecting no image at all.
    page.company.logoBytesBase64.clear();
    page.assets.logo = QImage();
    EXPECT_EQ(DocumentPdf::build(page).count("/Subtype /Image"), 0);
}

TEST(DocumentPdf, TextStaysTextAndFontsAreEmbedded)
{
    const QByteArray bytes = DocumentPdf::build(samplePage(samples::sampleInvoice()));
    ASSERT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.contains("/FontFile2")); // the TrueType program is in the file
    EXPECT_TRUE(bytes.contains("LiberationSans"));
    EXPECT_TRUE(bytes.contains("LiberationSans-Bold"));
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(bytes);
    // QPdfDocument opens the file by name, so bytes still in the write buffer would be missing
    // from what it reads.
    file.flush();
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(file.fileName()), QPdfDocument::Error::None);
    const QSizeF size = pdf.pagePointSize(0);
    // A4 is 210 by 297 mm, or 595.28 by 841.89 points; the tolerance of one point leaves room for
    // rounding.
    EXPECT_NEAR(size.width(), 595.28, 1);
    EXPECT_NEAR(size.height(), 841.89, 1);
}

TEST(DocumentPdf, SettlementAndAcceptanceMoveTogether)
{
    // Enough lines that the rows end low on the first page, leaving no room for what follows them.
    bool moved = false;
    // The exact line count at which the closing blocks stop fitting depends on row heights, so a
    // range is tried and moved records whether a break was met.
    for (int lines = 10; lines <= 20; ++lines) {
        SCOPED_TRACE(lines);
        DocumentInputs quote = samples::sampleQuote();
        quote.notes = QStringLiteral("First paragraph of terms.\nSecond paragraph of terms.\nThird paragraph.");
        quote.items.clear();
        for (int i = 1; i <= lines; ++i)
            quote.items.append(DocPreviewItem{QStringLiteral("Quoted work %1").arg(i), 1, 50, 0.15});
        const QStringList pages = test::pdfPageTexts(DocumentPdf::build(samplePage(quote)));
        ASSERT_FALSE(pages.isEmpty());
        moved = moved || pages.size() > 1;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString text = flat(pages[i]);
            const bool totals = text.contains(QStringLiteral("Subtotal"));
            // Equal booleans mean the blocks share a page or are both missing from it; with the
            // check on the last page, they can't be split.
            EXPECT_EQ(text.contains(QStringLiteral("CLIENT ACCEPTANCE")), totals);
            EXPECT_EQ(text.contains(QStringLiteral("NOTES & TERMS")), totals);
            EXPECT_EQ(totals, i == pages.size() - 1);
        }
        EXPECT_TRUE(flat(pages.join(QLatin1Char(' '))).contains(QStringLiteral("Quoted work %1").arg(lines)));
    }
    // Without a second page in at least one round, the checks above would pass without having
    // tested a break.
    EXPECT_TRUE(moved);
}

TEST(DocumentPdf, PicturesOfLongInvoice)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(DocumentPdf::build(samplePage(samples::sampleLongInvoice())));
    file.flush();
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(file.fileName()), QPdfDocument::Error::None);
    const QDir dir(QStringLiteral(KESTREL_TEST_ARTIFACTS));
    for (int i = 0; i < pdf.pageCount(); ++i) {
        // Points times 1.5 give the pixel size, so an A4 page becomes about 893 by 1263 pixels.
        const QImage page = pdf.render(i, (pdf.pagePointSize(i) * 1.5).toSize());
        EXPECT_TRUE(page.save(dir.filePath(QStringLiteral("rendering_long_invoice_page%1.png").arg(i + 1))));
    }
}

} // namespace
} // namespace kestrel
