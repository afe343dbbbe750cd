/*
 * Renders quotes and invoices to PDF, reads their text back and checks which labels, figures and
 * blocks each layout prints. The parameterised tests take one row of a table per layout and build
 * pages from the shared sample documents; the tests after them build small inputs with round
 * figures and alter only what a case needs. Both the text read and the text wanted lose their
 * whitespace before they are compared. Nothing is kept between tests, so they can run in any
 * order.
 */
#include "app/rendering/document_page_data.h"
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

// Letter-spaced labels come out of the text layer with blanks between letters; compare without any.
QString squeezed(const QString &text)
{
    // Works on a copy, since remove() changes the string it is called on. Wanted text has to pass
    // through here too: "R 1,150.00" is only found as "R1,150.00". Word limits vanish as well, so
    // "TOTAL" is also found inside "ESTIMATETOTAL".
    return QString(text).remove(QRegularExpression(QStringLiteral("\\s+")));
}

QString allText(const QByteArray &pdf)
{
    // The blank between pages is stripped again with all the others, so the last word of one page
    // touches the first word of the next.
    return squeezed(test::pdfPageTexts(pdf).join(QLatin1Char(' ')));
}

// Takes its inputs by value, so the caller's document keeps its rates; the result differs in the
// item rates alone.
DocumentInputs withoutVat(DocumentInputs in)
{
    for (DocPreviewItem &item : in.items)
        item.vatRate = 0;
    return in;
}

// What one layout prints for a quote and for an invoice.
struct LayoutRow {
    // Becomes part of the test's name and of the picture file names, so it must be unique and made
    // of letters, digits and underscores only.
    const char *name;
    DocTemplate templ;
    QStringList quoteTexts;   // term, client and amount labels, footer texts
    QStringList invoiceTexts;
    QString notesLabel;
    // Has to be a heading that is absent from quotes and VAT-free invoices too, as the test
    // expects it on an invoice with VAT and nowhere else.
    QString vatColumn; // the excl. VAT heading of an invoice with VAT; empty: the layout has none
    bool regNo;
    bool complianceLine;
    bool clientVat;
    // This and the next field have defaults, so most rows leave them out. Rows are filled by
    // position: one that sets vatRow must spell out tableHeading before it, as BurgundyCounsel
    // does.
    QString tableHeading = QStringLiteral("DESCRIPTION"); // the item table's first heading
    // The R is the currency sign of the amount that follows. It keeps the search from being met by
    // other VAT wording, such as the client's "VAT: 4987654321".
    QString vatRow = QStringLiteral("VAT R");              // the VAT row of the totals
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutRow. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const LayoutRow &row, std::ostream *os)
{
    *os << row.name;
}

QList<LayoutRow> layoutRows()
{
    // Values follow the field order of LayoutRow; the three booleans are regNo, complianceLine and
    // clientVat. Comparison is case-sensitive, so "Due Date" and "DUE DATE" are different
    // expectations and must match what the layout prints.
    return {
        {"CorporateElite", DocTemplate::Corporate,
         {"Valid Until: 4 Apr 2026", "PREPARED FOR", "QUOTE DETAILS", "Quote QUO-2026-0017"},
         {"Due Date: 4 Apr 2026", "BILLED TO", "INVOICE DETAILS", "TOTAL DUE", "Invoice INV-2026-0042"},
         "NOTES & TERMS", "EXCL.VAT", true, true, true},
        {"ExecutiveNavy", DocTemplate::ExecutiveNavy,
         {"Valid Until: 4 Apr 2026", "PREPARED FOR", "TOTAL", "Quote QUO-2026-0017"},
         {"Due Date: 4 Apr 2026", "BILLED TO", "TOTAL DUE", "Invoice INV-2026-0042"},
         "NOTES", "EXCL.", true, true, true},
        {"PlatinumLedger", DocTemplate::PlatinumLedger,
         {"VALID UNTIL: 4 Apr 2026", "PREPARED FOR", "ESTIMATE TOTAL", "Quote valid for 30 days."},
         {"DUE DATE: 4 Apr 2026", "BILL TO", "AMOUNT DUE", "TOTAL DUE", "Thank you for your business."},
         "NOTES & TERMS", "EXCL.VAT", false, true, true},
        {"GraphiteEdge", DocTemplate::GraphiteEdge,
         {"VALID UNTIL: 4 Apr 2026", "QUOTE FOR", "ESTIMATE", "Quote QUO-2026-0017"},
         {"DUE DATE: 4 Apr 2026", "BILLED TO", "AMOUNT DUE", "TOTAL DUE", "Invoice INV-2026-0042"},
         "NOTES", QString(), false, true, true},
        {"EmeraldBrief", DocTemplate::EmeraldBrief,
         {"Valid Until 4 Apr 2026", "PREPARED FOR", "TOTAL", "We appreciate your trust."},
         {"Due Date 4 Apr 2026", "BILLED TO", "TOTAL DUE", "Thank you for your business."},
         "NOTES", QString(), true, true, true, QStringLiteral("ITEM / SERVICE")},
        {"BurgundyCounsel", DocTemplate::BurgundyCounsel,
         {"VALID UNTIL: 4 Apr 2026", "PREPARED FOR", "TOTAL", "Quote QUO-2026-0017"},
         {"DUE DATE: 4 Apr 2026", "BILL TO", "TOTAL DUE", "Invoice INV-2026-0042"},
         "NOTES", "EXCL.VAT", false, true, true, QStringLiteral("DESCRIPTION"), QStringLiteral("VAT (15%) R")},
        {"MidnightBlueprint", DocTemplate::MidnightBlueprint,
         {"Valid Until: 4 Apr 2026", "PREPARED FOR", "TOTAL", "Quote QUO-2026-0017"},
         {"Due Date: 4 Apr 2026", "BILLED TO", "TOTAL DUE", "Invoice INV-2026-0042"},
         "NOTES", QString(), false, true, false, QStringLiteral("ITEM / SERVICE")},
        {"SlateMinimal", DocTemplate::SlateMinimal,
         {"Valid Until: 4 Apr 2026", "PREPARED FOR", "ESTIMATE", "Quote QUO-2026-0017"},
         {"Due Date: 4 Apr 2026", "BILLED TO", "TOTAL DUE", "Invoice INV-2026-0042"},
         "NOTES", "EXCL.", true, false, false},
    };
}

class LayoutText : public testing::TestWithParam<LayoutRow> {};

// Runs the four combinations of document kind and VAT for one layout. Expectations that hold for
// every layout are written out here, while those that differ come from the row.
TEST_P(LayoutText, QuoteAndInvoiceWithAndWithoutVat)
{
    const LayoutRow &layout = GetParam();
    for (const bool isInvoice : {false, true}) {
        for (const bool vat : {true, false}) {
            SCOPED_TRACE(std::string(isInvoice ? "invoice" : "quote") + (vat ? " with VAT" : " without VAT"));
            DocumentInputs in = isInvoice ? samples::sampleInvoice() : samples::sampleQuote();
            // Has to happen before the page is built, and the compliance line further down is
            // derived from the same altered inputs.
            if (!vat)
                in = withoutVat(in);
            const DocumentPageInput page = samplePage(in, layout.templ);
            const QStringList pages = test::pdfPageTexts(DocumentPdf::build(page));
            // A fatal check, because first() below needs a page. It also ends the test for this
            // layout, leaving its remaining combinations unrun.
            ASSERT_EQ(pages.size(), 1);
            const QString text = squeezed(pages.first());
            auto has = [&](const QString &want) { return text.contains(squeezed(want)); };

            // A quote keeps its title with or without VAT; an invoice is a tax invoice only when
            // its items carry VAT.
            const QString title = !isInvoice ? QStringLiteral("QUOTATION")
                                  : vat      ? QStringLiteral("TAX INVOICE")
                                             : QStringLiteral("INVOICE");
            EXPECT_TRUE(has(title)) << text.toStdString();
            // "INVOICE" is also found inside "TAX INVOICE", so the title check alone would accept
            // the wrong heading on a VAT-free invoice.
            if (isInvoice && !vat) {
                EXPECT_FALSE(has(QStringLiteral("TAX INVOICE")));
            }
            for (const QString &want : isInvoice ? layout.invoiceTexts : layout.quoteTexts)
                EXPECT_TRUE(has(want)) << want.toStdString() << "\n in: " << text.toStdString();
            EXPECT_TRUE(has(QStringLiteral("Karoo Ridge Projects")));
            EXPECT_TRUE(has(layout.notesLabel)) << layout.notesLabel.toStdString();
            // An empty string is contained in every text, so a layout without the column has to
            // skip this comparison.
            if (!layout.vatColumn.isEmpty()) {
                EXPECT_EQ(has(layout.vatColumn), isInvoice && vat);
            }
            // Covers every layout, including those whose vatColumn is empty: "EXCL." is also the
            // start of "EXCL.VAT", so one search catches both headings.
            EXPECT_FALSE(has(QStringLiteral("EXCL.")) && !(isInvoice && vat)) << "VAT columns on a quote or a VAT-free page";
            EXPECT_EQ(has(QStringLiteral("Reg no:")), layout.regNo);
            // Worked out from the same inputs and company as the page, so the wording need not be
            // repeated here. It must not be empty, or the search for it would succeed on every
            // page.
            const QString compliance = DocumentPageData(in, page.company).companyComplianceLine;
            ASSERT_FALSE(compliance.isEmpty());
            EXPECT_EQ(has(compliance), layout.complianceLine);
            EXPECT_EQ(has(QStringLiteral("VAT: 4987654321")), layout.clientVat);
            EXPECT_EQ(has(QStringLiteral("CLIENT ACCEPTANCE")), !isInvoice);
            // Layouts state VAT either as a remark or as a row of the totals. With VAT at least
            // one of them must appear, without it neither may.
            EXPECT_EQ(has(QStringLiteral("VAT inclusive")) || has(layout.vatRow), vat);
            // A document that fits on one page carries no page count; the long invoice below does.
            EXPECT_FALSE(has(QStringLiteral("Page 1 of")));
        }
    }
}

// The long invoice flows in every layout: each line once, the table's header on every page, the
// footer counting pages, the totals together on the last page.
TEST_P(LayoutText, SixtyLineInvoiceFlows)
{
    const LayoutRow &layout = GetParam();
    const DocumentPageInput page = samplePage(samples::sampleLongInvoice(), layout.templ);
    const QStringList pages = test::pdfPageTexts(DocumentPdf::build(page));
    // The number of pages differs with the layout, so only the minimum is fixed. The page count
    // reported without reading the PDF must then agree with the pages found in it.
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(DocumentPdf::pageCount(page), pages.size());
    const int count = int(pages.size());
    // Collects the page texts with their blanks, unlike the squeezed text used inside the loop,
    // because the line names are searched for as they are written.
    QString all;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i + 1);
        const QString text = squeezed(pages[i]);
        EXPECT_TRUE(text.contains(squeezed(QStringLiteral(" · Page %1 of %2").arg(i + 1).arg(count))))
            << text.toStdString();
        // Every page with item rows carries the table's header; the closing blocks may stand alone.
        const QString heading = squeezed(layout.tableHeading);
        EXPECT_EQ(text.contains(heading), text.contains(QStringLiteral("Serviceline")));
        // The comparison above also holds for a page with neither heading nor rows. The second
        // page must have the heading, which in turn means that it has rows.
        if (i == 1) {
            EXPECT_TRUE(text.contains(heading));
        }
        // Compared for equality, so a subtotal printed early fails just as one missing from the
        // last page does.
        EXPECT_EQ(text.contains(QStringLiteral("Subtotal")), i == count - 1);
        EXPECT_EQ(text.contains(QStringLiteral("BANKINGDETAILS")), i == count - 1);
        all += pages[i] + QLatin1Char('\n');
    }
    for (int n = 1; n <= 60; ++n) {
        const QString name = QStringLiteral("Service line %1").arg(n, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(all.count(name), 1) << name.toStdString();
    }
    EXPECT_TRUE(squeezed(pages.last()).contains(QStringLiteral("R6,900.00")));
}

// Saves each page as a picture for looking at. Nothing is compared with a reference; the test
// fails only if the PDF does not load or a picture cannot be saved, which includes an empty
// rendering.
TEST_P(LayoutText, PicturesOfLongInvoice)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(DocumentPdf::build(samplePage(samples::sampleLongInvoice(), GetParam().templ)));
    // QPdfDocument opens the file by name, so bytes still held in the write buffer have to reach
    // it first. The temporary file is declared before the document and thus outlives it.
    file.flush();
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(file.fileName()), QPdfDocument::Error::None);
    const QDir dir(QStringLiteral(KESTREL_TEST_ARTIFACTS));
    for (int i = 0; i < pdf.pageCount(); ++i) {
        // Page sizes are in points, 72 to the inch, so 1.5 pixels per point gives 108 dpi: an A4
        // page becomes about 893 by 1263 pixels.
        const QImage page = pdf.render(i, (pdf.pagePointSize(i) * 1.5).toSize());
        EXPECT_TRUE(page.save(dir.filePath(
            QStringLiteral("rendering_%1_long_invoice_page%2.png").arg(QLatin1String(GetParam().name)).arg(i + 1))));
    }
}

// Runs every LayoutText test once per row and names the instance after the row instead of its
// index, so a single layout can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutText, testing::ValuesIn(layoutRows()),
                         [](const testing::TestParamInfo<LayoutRow> &row) { return std::string(row.param.name); });

// One R 1,000.00 line at 15 % VAT: a total of R 1,150.00.
DocumentInputs closingFixture(bool isInvoice, double paid, double depositAmount)
{
    DocumentInputs in;
    in.docType = isInvoice ? QStringLiteral("Invoice") : QStringLiteral("Quote");
    in.number = isInvoice ? QStringLiteral("INV-1") : QStringLiteral("QUO-1");
    in.clientName = QStringLiteral("Client");
    in.issueDate = QDate(2026, 3, 5);
    // Thirty days after the issue date.
    in.termDate = QDate(2026, 4, 4);
    in.items = {DocPreviewItem{QStringLiteral("Work"), 1, 1000, 0.15}};
    in.amountPaid = paid;
    // Set even when nothing is paid. The unpaid case that expects no "Date Paid" thus shows that
    // the row depends on the amount and not on the date.
    in.paidAt = QDate(2026, 3, 9);
    in.depositMode = QStringLiteral("amount");
    in.depositAmount = depositAmount;
    return in;
}

// Builds every case in each of the three layouts. The stack of totals is expected to read the same
// in all of them; only the label of the big amount differs.
TEST(LayoutClosingTotals, StackRowsFinalLabelAndBigAmount)
{
    // The big amount beside the client, per layout: its label for a quote, an unpaid and a paid invoice.
    struct Headline {
        DocTemplate templ;
        const char *quote;
        const char *unpaid;
        const char *paid;
    };
    // ExecutiveNavy changes its label once something is paid, whereas the other two keep "AMOUNT
    // DUE" for any invoice.
    const QList<Headline> headlines = {
        {DocTemplate::ExecutiveNavy, "TOTAL", "TOTAL", "BALANCE DUE"},
        {DocTemplate::PlatinumLedger, "ESTIMATE TOTAL", "AMOUNT DUE", "AMOUNT DUE"},
        {DocTemplate::GraphiteEdge, "ESTIMATE", "AMOUNT DUE", "AMOUNT DUE"},
    };
    struct Case {
        const char *name;
        bool isInvoice;
        double paid;
        double deposit; // 0: none; 200: covered by any payment; 800: open after a part payment
        QStringList rows;
        QStringList absent;
        QString finalRow; // the bold row closing the figures
        QString big;      // the big amount
    };
    // With 400 paid of 1,150 the balance is 750; a deposit of 800 then has 400 open, and one of
    // 200 is covered and loses its balance row. Paying 1,500 gives a balance of 0.00, not -350. A
    // quote ignores payments and shows 1,150 - 200 = 950 after its deposit.
    const QList<Case> cases = {
        {"invoice, nothing paid", true, 0, 0, {"Subtotal R 1,000.00", "VAT R 150.00"},
         {"Amount Paid", "Date Paid", "BALANCE DUE", "Deposit"}, "TOTAL DUE R 1,150.00", "R 1,150.00"},
        {"invoice, nothing paid, deposit open", true, 0, 200, {"Deposit (amount) R 200.00", "Deposit Balance R 200.00"},
         {"Amount Paid", "BALANCE DUE"}, "TOTAL DUE R 1,150.00", "R 1,150.00"},
        {"invoice, part paid", true, 400, 0, {"TOTAL R 1,150.00", "Amount Paid - R 400.00", "Date Paid 9 Mar 2026"},
         {"TOTAL DUE", "Deposit"}, "BALANCE DUE R 750.00", "R 750.00"},
        {"invoice, part paid, deposit covered", true, 400, 200, {"Deposit (amount) R 200.00", "Amount Paid - R 400.00"},
         {"Deposit Balance", "TOTAL DUE"}, "BALANCE DUE R 750.00", "R 750.00"},
        {"invoice, part paid, deposit open", true, 400, 800, {"Deposit (amount) R 800.00", "Deposit Balance R 400.00"},
         {"TOTAL DUE"}, "BALANCE DUE R 750.00", "R 750.00"},
        {"invoice, paid exactly", true, 1150, 800, {"Amount Paid - R 1,150.00"}, {"Deposit Balance", "TOTAL DUE"},
         "BALANCE DUE R 0.00", "R 0.00"},
        {"invoice, paid over", true, 1500, 0, {"Amount Paid - R 1,500.00"}, {"TOTAL DUE"}, "BALANCE DUE R 0.00",
         "R 0.00"},
        {"quote, nothing paid, deposit", false, 0, 200, {"Deposit (amount) R 200.00", "Balance after deposit R 950.00"},
         {"Amount Paid", "BALANCE DUE", "TOTAL DUE", "Deposit Balance"}, "TOTAL R 1,150.00", "R 1,150.00"},
        {"quote handed a payment", false, 400, 0, {"VAT R 150.00"}, {"Amount Paid", "BALANCE DUE", "Deposit"},
         "TOTAL R 1,150.00", "R 1,150.00"},
    };
    for (const Headline &layout : headlines) {
        for (const Case &c : cases) {
            SCOPED_TRACE(DocTemplates::info(layout.templ).id.toStdString() + ": " + c.name);
            DocumentPageInput page;
            page.inputs = closingFixture(c.isInvoice, c.paid, c.deposit);
            page.templ = layout.templ;
            page.showAcceptance = false;
            const QString text = allText(DocumentPdf::build(page));
            for (const QString &want : c.rows)
                EXPECT_TRUE(text.contains(squeezed(want))) << want.toStdString() << "\n in: " << text.toStdString();
            for (const QString &unwanted : c.absent)
                EXPECT_FALSE(text.contains(squeezed(unwanted))) << unwanted.toStdString();
            EXPECT_TRUE(text.contains(squeezed(c.finalRow))) << c.finalRow.toStdString() << "\n in: " << text.toStdString();
            // The quote test comes first, so a quote handed a payment still gets its quote label.
            // Any payment above zero selects the paid label, even a partial one.
            const char *label = !c.isInvoice ? layout.quote : c.paid > 0 ? layout.paid : layout.unpaid;
            // Once beside the client; twice where it reads as the stack's final row.
            const QString headline = squeezed(QString::fromLatin1(label) + c.big);
            // ExecutiveNavy, part paid: "BALANCEDUER750.00" is also the final row, so it occurs
            // twice. Unpaid, its "TOTALR1,150.00" differs from the final "TOTALDUER1,150.00" and
            // occurs once.
            EXPECT_EQ(text.count(headline), headline == squeezed(c.finalRow) ? 2 : 1) << label;
        }
    }
}

TEST(LayoutClosingTotals, PlatinumQuoteSentenceFollowsTheTerm)
{
    // A term of at least one day is given in days, with a singular for 1. A term on or before the
    // issue date is given as a date: 5 March less 3 days is 2 March.
    const struct {
        int days;
        const char *sentence;
    } cases[] = {
        {30, "Quote valid for 30 days."},
        {7, "Quote valid for 7 days."},
        {1, "Quote valid for 1 day."},
        {0, "Quote valid until 5 Mar 2026."},
        {-3, "Quote valid until 2 Mar 2026."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.days);
        DocumentPageInput page;
        page.inputs = closingFixture(false, 0, 0);
        page.inputs.termDate = page.inputs.issueDate.addDays(c.days);
        page.templ = DocTemplate::PlatinumLedger;
        const QString text = allText(DocumentPdf::build(page));
        EXPECT_TRUE(text.contains(squeezed(QString::fromLatin1(c.sentence)))) << text.toStdString();
        // Whichever wording applies, the sentence may be printed only once.
        EXPECT_EQ(text.count(QStringLiteral("Quotevalid")), 1);
    }
}

TEST(LayoutLedgerTables, LineFiguresComeBeforeTheDiscount)
{
    // R 1,000.00 at 15 %, 10 % off: the line amounts add up to R 1,150.00, the totals to R 1,035.00.
    struct Case {
        DocTemplate templ;
        QStringList lineAmounts;
    };
    // The cable line is 2.5 x 120 = 300, or 345 with VAT. The first two layouts print amounts with
    // VAT, GraphiteEdge without; none of them takes the 10 % off in the rows.
    const QList<Case> cases = {
        {DocTemplate::ExecutiveNavy, {"R 287.50", "R 345.00", "R 517.50"}},
        {DocTemplate::PlatinumLedger, {"R 287.50", "R 345.00", "R 517.50"}},
        {DocTemplate::GraphiteEdge, {"R 250.00", "R 300.00", "R 450.00"}}, // before VAT as well
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(DocTemplates::info(c.templ).id.toStdString());
        DocumentPageInput page;
        page.inputs = closingFixture(true, 0, 0);
        page.inputs.items = {DocPreviewItem{QStringLiteral("Fitting"), 1, 250, 0.15},
                             DocPreviewItem{QStringLiteral("Cable, metres"), 2.5, 120, 0.15},
                             DocPreviewItem{QStringLiteral("Labour"), 1, 450, 0.15}};
        page.inputs.discountPercent = 10;
        page.templ = c.templ;
        const QString text = allText(DocumentPdf::build(page));
        for (const QString &amount : c.lineAmounts)
            EXPECT_TRUE(text.contains(squeezed(amount))) << amount.toStdString() << "\n in: " << text.toStdString();
        // The discount comes off before VAT is worked out: 1,000 - 100 = 900, VAT on that is 135,
        // and the total is 1,035. "2.50" is the cable's quantity with two decimals.
        for (const char *want : {"2.50", "Subtotal R 1,000.00", "Discount (10%) - R 100.00", "VAT R 135.00",
                                 "TOTAL DUE R 1,035.00"}) {
            EXPECT_TRUE(text.contains(squeezed(QString::fromLatin1(want)))) << want;
        }

        // No items: the header alone, figures of nought and no VAT row.
        page.inputs.items.clear();
        // The same page is built again with its 10 % discount still set, which on a subtotal of
        // nought leaves the total at nought.
        const QString empty = allText(DocumentPdf::build(page));
        EXPECT_TRUE(empty.contains(QStringLiteral("DESCRIPTION")));
        EXPECT_TRUE(empty.contains(QStringLiteral("SubtotalR0.00")));
        EXPECT_TRUE(empty.contains(QStringLiteral("TOTALDUER0.00")));
        EXPECT_FALSE(empty.contains(QStringLiteral("VATR")));
    }
}

TEST(LayoutSingularRules, GraphiteShowsNoIssueDateNorPictures)
{
    DocumentPageInput page = samplePage(samples::sampleInvoice(), DocTemplate::GraphiteEdge);
    const QByteArray bytes = DocumentPdf::build(page);
    const QString text = allText(bytes);
    EXPECT_FALSE(text.contains(QStringLiteral("Issued")));
    // Searched for besides the label, so the date would also be noticed under another heading or
    // with none.
    EXPECT_FALSE(text.contains(QStringLiteral("5Mar2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("Websitedesignandbuild")));
    // Net line totals: no VAT and no discount in the rows.
    EXPECT_FALSE(text.contains(QStringLiteral("EXCL")));
    // The logo alone: the line's picture stays out even though it was fetched.
    const qsizetype withPicture = bytes.count("/Subtype /Image");
    page.assets.itemImages.clear();
    EXPECT_EQ(DocumentPdf::build(page).count("/Subtype /Image"), withPicture);
    // The logo is held twice, encoded in the company and decoded in the assets. Both are emptied
    // before the page is expected to have no image at all.
    page.company.logoBytesBase64.clear();
    page.assets.logo = QImage();
    EXPECT_EQ(DocumentPdf::build(page).count("/Subtype /Image"), 0);
}

} // namespace
} // namespace kestrel
