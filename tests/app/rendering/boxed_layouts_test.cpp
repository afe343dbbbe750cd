// Emerald Brief, Burgundy Counsel, Midnight Blueprint and Slate Minimal read back from their PDFs.
#include "app/rendering/document_pdf.h"
#include "tests/support/pdf_text.h"
#include "tools/render_samples/sample_fixtures.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using samples::samplePage;

// Letter-spaced labels come back with blanks between their letters; compare without any.
QString compact(const QString &text)
{
    // The expected text needs the same treatment as the page text: "TOTAL DUE R 0.00" is searched
    // for as "TOTALDUER0.00".
    return QString(text).remove(QRegularExpression(QStringLiteral("\\s+")));
}

// Builds the PDF and reads its text back, one compacted entry per page in page order, so the size
// of the list is also the page count.
QStringList pagesOf(const DocumentPageInput &page)
{
    QStringList pages;
    for (const QString &text : test::pdfPageTexts(DocumentPdf::build(page)))
        pages << compact(text);
    return pages;
}

// Joins the pages with nothing between them, for checks that don't care on which page a text
// stands. Counts made on the result cover the whole document.
QString textOf(const DocumentPageInput &page)
{
    return pagesOf(page).join(QString());
}

// Slate Minimal is not in this list; its total box and closing row are checked in
// SlateTotalBoxShowsWhatIsStillOwed.
const QList<DocTemplate> kBoxed = {DocTemplate::EmeraldBrief, DocTemplate::BurgundyCounsel,
                                   DocTemplate::MidnightBlueprint};

TEST(BoxedLayouts, ClosingTotalsFollowPaymentsAndDeposit)
{
    // The sample invoice: total R 16,250.58, a 40 % deposit of R 6,500.23.
    enum Deposit { NoDeposit, Deposit40 };
    // finalRow and every entry of shown must be in the document, and no entry of hidden may be.
    // The texts are written with their normal blanks and compacted when compared. The search is
    // case-sensitive, so "BALANCE DUE" does not match "Balance".
    struct Case {
        const char *name;
        bool invoice;
        double paid;
        Deposit deposit;
        QString finalRow;
        QStringList shown;
        QStringList hidden;
    };
    // With R 1,000 paid, 16,250.58 - 1,000 leaves 15,250.58 due, and 6,500.23 - 1,000 leaves
    // 5,500.23 of the deposit open. R 7,000 covers the deposit, so its balance row goes while
    // 9,250.58 stays due. Paying R 20,000 shows zero, not a negative amount. A quote ignores the
    // payment and shows 16,250.58 - 6,500.23 = 9,750.35 after the deposit.
    const QList<Case> cases = {
        {"unpaid invoice, deposit open", true, 0, Deposit40, "TOTAL DUE R 16,250.58",
         {"Deposit (40%) R 6,500.23", "Deposit Balance R 6,500.23"}, {"Amount Paid", "BALANCE DUE", "Payment Method"}},
        {"part paid, deposit open", true, 1000, Deposit40, "BALANCE DUE R 15,250.58",
         {"Amount Paid - R 1,000.00", "Payment Method EFT", "Deposit Balance R 5,500.23"}, {}},
        {"part paid, deposit covered", true, 7000, Deposit40, "BALANCE DUE R 9,250.58",
         {"Amount Paid - R 7,000.00", "Deposit (40%) R 6,500.23"}, {"Deposit Balance"}},
        {"paid exactly", true, 16250.58, Deposit40, "TOTAL DUE R 0.00",
         {"Amount Paid - R 16,250.58"}, {"BALANCE DUE", "Deposit Balance"}},
        {"paid over", true, 20000, NoDeposit, "TOTAL DUE R 0.00",
         {"Amount Paid - R 20,000.00"}, {"BALANCE DUE", "Deposit"}},
        {"part paid, no deposit", true, 1000, NoDeposit, "BALANCE DUE R 15,250.58", {}, {"Deposit"}},
        {"quote handed a payment", false, 1000, Deposit40, "TOTAL R 16,250.58",
         {"Balance after deposit R 9,750.35"}, {"Amount Paid", "Payment Method", "Deposit Balance", "TOTAL DUE"}},
        {"quote without deposit", false, 0, NoDeposit, "TOTAL R 16,250.58", {}, {"Deposit", "Balance after"}},
    };
    for (DocTemplate templ : kBoxed) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(int(templ)));
            // Each case starts from a new sample, so no payment or deposit carries over from the
            // case before.
            DocumentInputs in = c.invoice ? samples::sampleInvoice() : samples::sampleQuote();
            in.amountPaid = c.paid;
            // Set even when nothing is paid: the unpaid invoice then proves that the "Payment
            // Method" row depends on a payment and not on the method being known.
            in.paymentMethod = QStringLiteral("eft");
            in.depositPercent = c.deposit == Deposit40 ? 40 : 0;
            const QString text = textOf(samplePage(in, templ));
            // Compacting keeps the final rows apart: a quote's "TOTALR16,250.58" is not part of an
            // invoice's "TOTALDUER16,250.58".
            EXPECT_TRUE(text.contains(compact(c.finalRow))) << text.toStdString();
            // Payments and deposits must leave the VAT alone, so one amount holds for all cases.
            // Burgundy differs only in printing the rate in the label.
            EXPECT_TRUE(text.contains(compact(templ == DocTemplate::BurgundyCounsel ? "VAT (15%) R 1,928.88"
                                                                                    : "VAT R 1,928.88")));
            for (const QString &want : c.shown)
                EXPECT_TRUE(text.contains(compact(want))) << want.toStdString();
            // These are substring checks, so a plain "Deposit" rules out both the deposit row and
            // the deposit balance row.
            for (const QString &unwanted : c.hidden)
                EXPECT_FALSE(text.contains(compact(unwanted))) << unwanted.toStdString();
        }
    }
}

TEST(BoxedLayouts, RegionsPerLayout)
{
    // One row per layout and document kind. The hidden texts are mostly ones that another layout,
    // or the other kind of document, does show, so a region drawn in the wrong place fails here.
    struct Case {
        DocTemplate templ;
        bool invoice;
        QStringList shown;
        QStringList hidden;
    };
    // The "VAT: 4987654321" line, for example, is expected on the Emerald and Burgundy invoices
    // but must be absent from Midnight and Slate. "EXCL.VAT" belongs to the Burgundy invoice and
    // not to its quote. The Slate quote's acceptance block has a test of its own further down.
    const QList<Case> cases = {
        {DocTemplate::EmeraldBrief, true,
         {"TAX INVOICE", "Ref INV-2026-0042", "BILLED TO", "VAT: 4987654321", "ITEM / SERVICE", "UNIT PRICE",
          "Reg no:", "BANKING DETAILS", "Thank you for your business."},
         {"EXCL.VAT", "Invoice INV-2026-0042", "CLIENT ACCEPTANCE"}},
        {DocTemplate::EmeraldBrief, false,
         {"QUOTATION", "Valid Until", "PREPARED FOR", "NOTES", "Includes two rounds", "CLIENT ACCEPTANCE",
          "We appreciate your trust."},
         {}},
        {DocTemplate::BurgundyCounsel, true,
         {"TAX INVOICE", "BILL TO", "DUE DATE: 4 Apr 2026", "EXCL.VAT", "VAT: 4987654321", "Invoice INV-2026-0042"},
         {"CLIENT ACCEPTANCE"}},
        {DocTemplate::BurgundyCounsel, false,
         {"QUOTATION", "PREPARED FOR", "VALID UNTIL: 4 Apr 2026", "CLIENT ACCEPTANCE", "Quote QUO-2026-0017"},
         {"EXCL.VAT"}},
        {DocTemplate::MidnightBlueprint, true,
         {"TAX INVOICE", "BILLED TO", "Due Date: 4 Apr 2026", "ITEM / SERVICE", "PRICE", "Invoice INV-2026-0042"},
         {"VAT: 4987654321", "EXCL", "CLIENT ACCEPTANCE"}},
        {DocTemplate::MidnightBlueprint, false,
         {"QUOTATION", "PREPARED FOR", "Valid Until: 4 Apr 2026", "CLIENT ACCEPTANCE", "Quote QUO-2026-0017"},
         {"VAT: 4987654321"}},
        {DocTemplate::SlateMinimal, true,
         {"TAX INVOICE", "BILLED TO", "TOTAL DUE R 16,250.58", "incl. VAT", "EXCL.", "Reg no:",
          "Invoice INV-2026-0042"},
         {"VAT: 4987654321", "CLIENT ACCEPTANCE"}},
        {DocTemplate::SlateMinimal, false,
         {"QUOTATION", "PREPARED FOR", "ESTIMATE R 16,250.58", "Valid Until: 4 Apr 2026", "Quote QUO-2026-0017"},
         {"EXCL.", "VAT: 4987654321"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.templ)) + (c.invoice ? " invoice" : " quote"));
        const QStringList pages = pagesOf(samplePage(c.invoice ? samples::sampleInvoice() : samples::sampleQuote(),
                                                     c.templ));
        // The samples must fit on one page in every layout. It is an ASSERT because the checks
        // below look at the first page alone.
        ASSERT_EQ(pages.size(), 1);
        for (const QString &want : c.shown)
            EXPECT_TRUE(pages.first().contains(compact(want))) << want.toStdString() << "\n" << pages.first().toStdString();
        for (const QString &unwanted : c.hidden)
            EXPECT_FALSE(pages.first().contains(compact(unwanted))) << unwanted.toStdString();
    }
}

TEST(BoxedLayouts, ComplianceLineWhereEachLayoutShowsIt)
{
    const QString compliance = compact(samples::sampleCompany().regNumber);
    // An empty search text is counted at every position, which would make the counts below
    // meaningless.
    ASSERT_FALSE(compliance.isEmpty());
    const DocumentInputs invoice = samples::sampleInvoice();
    // Midnight: under the dates and in the footer; Emerald: footer and "Reg no:"; Burgundy: its tag
    // and "Reg no:" nowhere else; Slate: only "Reg no:".
    EXPECT_EQ(textOf(samplePage(invoice, DocTemplate::MidnightBlueprint)).count(compliance), 2);
    EXPECT_EQ(textOf(samplePage(invoice, DocTemplate::BurgundyCounsel)).count(compliance), 1);
    EXPECT_EQ(textOf(samplePage(invoice, DocTemplate::SlateMinimal)).count(compliance), 1);

    // With all three numbers cleared there is nothing left to label, so the "Tax:" prefix must go
    // as well instead of standing alone.
    DocumentPageInput bare = samplePage(invoice, DocTemplate::BurgundyCounsel);
    bare.company.regNumber.clear();
    bare.company.vatNumber.clear();
    bare.company.taxNumber.clear();
    EXPECT_FALSE(textOf(bare).contains(QStringLiteral("Tax:")));
}

// After R 1,000 is paid, 16,250.58 - 1,000 = 15,250.58 has to appear both in the total box and in
// the closing row. The full total may then appear nowhere, since a reader could take it for the
// amount to pay.
TEST(BoxedLayouts, SlateTotalBoxShowsWhatIsStillOwed)
{
    DocumentInputs part = samples::sampleInvoice();
    part.amountPaid = 1000;
    const QString text = textOf(samplePage(part, DocTemplate::SlateMinimal));
    EXPECT_TRUE(text.contains(compact("TOTAL DUE R 15,250.58"))) << text.toStdString();
    EXPECT_TRUE(text.contains(compact("BALANCE DUE R 15,250.58")));
    EXPECT_FALSE(text.contains(compact("R 16,250.58")));
}

TEST(BoxedLayouts, SlateQuoteCarriesTheAcceptanceWhileSwitchedOn)
{
    DocumentPageInput quote = samplePage(samples::sampleQuote(), DocTemplate::SlateMinimal);
    const QString shown = textOf(quote);
    // The search text is written without its blank because textOf() has already removed them all.
    // The position is then used to check the reading order.
    const auto at = shown.indexOf(QStringLiteral("CLIENTACCEPTANCE"));
    ASSERT_GE(at, 0);
    // Under the lower row, above the footer.
    EXPECT_GT(at, shown.indexOf(compact("TOTAL R 16,250.58"), shown.indexOf(QStringLiteral("Subtotal"))));
    // indexOf() gives -1 for a missing text, so this also fails when the footer reference is not
    // there at all.
    EXPECT_LT(at, shown.indexOf(QStringLiteral("QuoteQUO-2026-0017")));
    // The same input is built again with only the switch changed, so the block's absence can be
    // put down to the switch. The invoice after it shows no block either.
    quote.showAcceptance = false;
    EXPECT_FALSE(textOf(quote).contains(QStringLiteral("CLIENTACCEPTANCE")));
    EXPECT_FALSE(textOf(samplePage(samples::sampleInvoice(), DocTemplate::SlateMinimal))
                     .contains(QStringLiteral("CLIENTACCEPTANCE")));
}

// Renders one page, counted from 0, at one pixel per PDF point. Pixel positions in the tests are
// therefore distances in points from the top left corner. The PdfText object owns the document and
// has to live until render() returns.
QImage renderPage(const QByteArray &bytes, int index)
{
    test::PdfText pdf(bytes);
    QPdfDocument &doc = pdf.document();
    return doc.render(index, doc.pagePointSize(index).toSize());
}

// A ground painted only once would be missing from the continuation page, so the long invoice is
// used and both its first and second page are sampled.
TEST(BoxedLayouts, MidnightCreamGroundOnEveryPage)
{
    const QByteArray bytes = DocumentPdf::build(samplePage(samples::sampleLongInvoice(), DocTemplate::MidnightBlueprint));
    ASSERT_GE(test::PdfText(bytes).pageCount(), 2);
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        // Both points lie 10 points from the left edge, clear of the text. The mask drops the
        // alpha byte, so only red, green and blue are compared.
        const QImage page = renderPage(bytes, index);
        // The left margin half-way down, and the strip beside the footer.
        for (const QPoint &at : {QPoint(10, page.height() / 2), QPoint(10, page.height() - 4)})
            EXPECT_EQ(page.pixelColor(at).rgb() & 0xFFFFFF, 0xFFFCF7u) << at.x() << "," << at.y();
    }
    // The counter-check: the same spot in another layout must have a different colour, which shows
    // that the cream comes from Midnight and not from the rendering.
    const QImage white = renderPage(DocumentPdf::build(samplePage(samples::sampleInvoice(), DocTemplate::EmeraldBrief)), 0);
    EXPECT_NE(white.pixelColor(10, white.height() / 2).rgb() & 0xFFFFFF, 0xFFFCF7u); // a white layout paints none
}

TEST(BoxedLayouts, SixtyLineInvoiceFlowsInEachLayout)
{
    // The first column's header in each layout, already compacted because it is compared with
    // compacted pages.
    const QMap<DocTemplate, QString> heading = {{DocTemplate::EmeraldBrief, QStringLiteral("ITEM/SERVICE")},
                                                {DocTemplate::BurgundyCounsel, QStringLiteral("DESCRIPTION")},
                                                {DocTemplate::MidnightBlueprint, QStringLiteral("ITEM/SERVICE")},
                                                {DocTemplate::SlateMinimal, QStringLiteral("DESCRIPTION")}};
    const QDir dir(QStringLiteral(KESTREL_TEST_ARTIFACTS));
    for (auto it = heading.cbegin(); it != heading.cend(); ++it) {
        SCOPED_TRACE(int(it.key()));
        const DocumentPageInput page = samplePage(samples::sampleLongInvoice(), it.key());
        const QStringList pages = pagesOf(page);
        // Page 2 is read by index and rendered below, so the test stops here if the rows did not
        // flow over.
        ASSERT_GE(pages.size(), 2);
        const int count = int(pages.size());
        for (int i = 0; i < count; ++i) {
            // Every page that carries rows carries the table's own header.
            if (pages[i].contains(QStringLiteral("Serviceline"))) {
                EXPECT_TRUE(pages[i].contains(it.value())) << "page " << i + 1;
            }
            // The total is part of the footer text, so the page count must be known when the first
            // footer is drawn. On page 2 of 3 the compacted text is "·Page2of3".
            EXPECT_TRUE(pages[i].contains(compact(QStringLiteral("· Page %1 of %2").arg(i + 1).arg(count))));
            // Comparing the two truth values checks both directions: the totals must stand on the
            // last page and may not stand on an earlier one.
            EXPECT_EQ(pages[i].contains(QStringLiteral("Subtotal")), i == count - 1) << "page " << i + 1;
        }
        EXPECT_TRUE(pages[1].contains(it.value()));
        EXPECT_TRUE(pages.last().contains(QStringLiteral("TOTALDUER6,900.00"))) << pages.last().toStdString();
        const QString all = pages.join(QString());
        for (int n = 1; n <= 60; ++n)
            EXPECT_EQ(all.count(QStringLiteral("Serviceline%1").arg(n, 2, 10, QLatin1Char('0'))), 1) << n;
        // pageCount() has to agree with the pages read back from the built PDF.
        EXPECT_EQ(DocumentPdf::pageCount(page), count);
        // Saved as a picture for viewing; nothing is compared. The layout's number in the name
        // keeps the four files apart.
        const QImage second = renderPage(DocumentPdf::build(page), 1);
        second.save(dir.filePath(QStringLiteral("long_invoice_%1_page2.png").arg(int(it.key()))));
    }
}

} // namespace
} // namespace kestrel
