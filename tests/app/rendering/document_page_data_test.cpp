/*
 * Checks the figures and texts that DocumentPageData works out from a document and its company,
 * then the file name, subject and template choice of DocumentPdf. No PDF is built: the inputs are
 * filled in by hand and the results compared as plain values. Amounts are compared after money()
 * has formatted them, so rounding, thousands separators and the minus sign are covered along with
 * the arithmetic.
 */
#include "app/rendering/document_page_data.h"
#include "app/rendering/document_pdf.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// The VAT rate is a fraction: 0.15 stands for 15 %.
DocPreviewItem line(double qty, double price, double vat)
{
    return DocPreviewItem{QStringLiteral("Line"), qty, price, vat};
}

// The cases fill this struct by position, so a field added or moved here shifts the values in
// every row. Inputs come first, then the texts as printed, then the three flags.
struct FiguresCase {
    const char *name;
    QList<DocPreviewItem> items;
    double discount;
    QString depositMode;
    double depositPercent;
    double depositAmount;
    double amountPaid;
    QString docType;
    // Expected, as shown.
    QString subtotal, discountAmount, exclVat, vat, total, deposit, depositLabel, depositBalance,
        balanceAfterDeposit, balanceDue;
    bool hasDeposit, hasPayment, hasPartial;
};

TEST(DocumentPageData, FiguresFollowTheTotalsRule)
{
    const QList<DocPreviewItem> mixed = {line(1, 1000, 0.15), line(1, 1000, 0)};
    // In the mixed cases 10 % off 2,000 leaves 1,800. The discount is spread over both lines, so
    // the VAT of 150 on the first one also falls by a tenth, to 135, and the total is 1,935. A 25
    // % deposit is 483.75, which leaves 1,451.25. Paying 100 leaves 383.75 of the deposit and
    // 1,835 in all; paying 600 covers the deposit, and its balance stops at 0.
    const QList<FiguresCase> cases = {
        {"no items", {}, 10, "percent", 25, 0, 0, "Invoice", "R 0.00", "R 0.00", "R 0.00", "R 0.00", "R 0.00",
         "R 0.00", "Deposit (25%)", "R 0.00", "R 0.00", "R 0.00", true, false, false},
        {"discount shares VAT", mixed, 10, "percent", 25, 0, 0, "Quote", "R 2,000.00", "R 200.00", "R 1,800.00",
         "R 135.00", "R 1,935.00", "R 483.75", "Deposit (25%)", "R 483.75", "R 1,451.25", "R 1,935.00", true,
         false, false},
        // The landed totals rule stores a deposit above the total as the total; the page shows that.
        {"deposit amount above total", mixed, 10, "amount", 0, 5000, 0, "Quote", "R 2,000.00", "R 200.00",
         "R 1,800.00", "R 135.00", "R 1,935.00", "R 1,935.00", "Deposit (amount)", "R 1,935.00", "R 0.00",
         "R 1,935.00", true, false, false},
        {"paid part of deposit", mixed, 10, "percent", 25, 0, 100, "Invoice", "R 2,000.00", "R 200.00",
         "R 1,800.00", "R 135.00", "R 1,935.00", "R 483.75", "Deposit (25%)", "R 383.75", "R 1,451.25",
         "R 1,835.00", true, true, true},
        {"deposit covered", mixed, 10, "percent", 25, 0, 600, "Invoice", "R 2,000.00", "R 200.00", "R 1,800.00",
         "R 135.00", "R 1,935.00", "R 483.75", "Deposit (25%)", "R 0.00", "R 1,451.25", "R 1,335.00", true, true,
         true},
        {"paid in full", mixed, 10, "percent", 0, 0, 1935, "Invoice", "R 2,000.00", "R 200.00", "R 1,800.00",
         "R 135.00", "R 1,935.00", "R 0.00", "Deposit (0%)", "R 0.00", "R 0.00", "R 0.00", false, true, false},
        {"deposit percent rounds half away", mixed, 0, "percent", 12.5, 0, 0, "Quote", "R 2,000.00", "R 0.00",
         "R 2,000.00", "R 150.00", "R 2,150.00", "R 268.75", "Deposit (13%)", "R 268.75", "R 1,881.25",
         "R 2,150.00", true, false, false},
        // A discount above 100 % leaves a negative total: the clamped figures have an empty range and show 0.
        {"negative total", {line(1, 100, 0.15)}, 150, "percent", 50, 0, 0, "Invoice", "R 100.00", "R 150.00",
         "-R 50.00", "-R 7.50", "-R 57.50", "R 0.00", "Deposit (50%)", "R 0.00", "R 0.00", "R 0.00", true,
         false, false},
    };
    for (const FiguresCase &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentInputs in;
        in.docType = c.docType;
        in.items = c.items;
        in.discountPercent = c.discount;
        in.depositMode = c.depositMode;
        in.depositPercent = c.depositPercent;
        in.depositAmount = c.depositAmount;
        in.amountPaid = c.amountPaid;
        // The figures are worked out in the constructor, so every input has to be set before this
        // point.
        const DocumentPageData d(in, CompanySettings{});
        EXPECT_EQ(DocumentPageData::money(d.subtotal), c.subtotal);
        EXPECT_EQ(DocumentPageData::money(d.discountAmount), c.discountAmount);
        EXPECT_EQ(DocumentPageData::money(d.totalExclVat), c.exclVat);
        EXPECT_EQ(DocumentPageData::money(d.vat), c.vat);
        EXPECT_EQ(DocumentPageData::money(d.total), c.total);
        EXPECT_EQ(DocumentPageData::money(d.depositAmount), c.deposit);
        EXPECT_EQ(d.depositLabel, c.depositLabel);
        EXPECT_EQ(DocumentPageData::money(d.depositBalance), c.depositBalance);
        // This is the total less the whole deposit, whatever has been paid: it stays at 1,451.25
        // with 100 or 600 paid. Without a deposit it is 0, not the total.
        EXPECT_EQ(DocumentPageData::money(d.balanceAfterDeposit), c.balanceAfterDeposit);
        EXPECT_EQ(DocumentPageData::money(d.balanceDue), c.balanceDue);
        // Follows the deposit asked for and not its amount: the case without items has a deposit
        // of R 0.00 and still expects true.
        EXPECT_EQ(d.hasDeposit, c.hasDeposit);
        EXPECT_EQ(d.hasPayment, c.hasPayment);
        // True only while something is paid and something is still owed. Paying the full 1,935
        // sets hasPayment but not this.
        EXPECT_EQ(d.hasPartialPayment, c.hasPartial);
    }
}

TEST(DocumentPageData, LabelsAndCompanyLines)
{
    DocumentInputs in;
    // The blanks and the lower case are deliberate: the type must be trimmed and recognised in any
    // case. The same goes for the lower-case "preview" below, which must still switch on preview
    // mode.
    in.docType = QStringLiteral(" quote ");
    in.number = QStringLiteral("preview");
    CompanySettings company;
    // A name of blanks counts as missing, so the fallback "Company" is shown.
    company.companyName = QStringLiteral("   ");
    company.address = QString();
    company.city = QStringLiteral(" Graaff-Reinet ");
    company.country = QStringLiteral("South Africa");
    company.regNumber = QStringLiteral("2019/1/07");
    company.taxNumber = QStringLiteral("9087");
    company.email = QStringLiteral("a@b.co.za");
    company.website = QStringLiteral("karoo.co.za");
    const DocumentPageData d(in, company);
    EXPECT_EQ(d.docTypeLabel, QStringLiteral("QUOTE"));
    EXPECT_TRUE(d.isQuote);
    EXPECT_TRUE(d.isPreviewMode);
    EXPECT_EQ(d.docRef, QStringLiteral("PREVIEW"));
    EXPECT_EQ(d.companyDisplayName, QStringLiteral("Company"));
    // The empty address is left out together with its separator, so the line doesn't begin with "
    // | ". The city loses its outer blanks.
    EXPECT_EQ(d.companyAddressLine, QStringLiteral("Graaff-Reinet | South Africa"));
    EXPECT_EQ(d.companyContactLine, QStringLiteral("a@b.co.za | karoo.co.za"));
    // The registration number stands without a label and the tax number gets "Tax:". The VAT
    // number is not set and leaves no gap.
    EXPECT_EQ(d.companyComplianceLine, QStringLiteral("2019/1/07 | Tax: 9087"));
    EXPECT_EQ(d.title(false), QStringLiteral("QUOTATION"));
    // The argument decides here and not the document: the same quote gives "INVOICE" when asked
    // with true.
    EXPECT_EQ(d.title(true), QStringLiteral("INVOICE"));

    // Whole quantities are shown without decimals, others with exactly two, so 2.5 becomes "2.50"
    // and 0.333 becomes "0.33".
    EXPECT_EQ(DocumentPageData::quantity(2), QStringLiteral("2"));
    EXPECT_EQ(DocumentPageData::quantity(2.5), QStringLiteral("2.50"));
    EXPECT_EQ(DocumentPageData::quantity(0.333), QStringLiteral("0.33"));
    EXPECT_EQ(DocumentPageData::date(QDate(2025, 3, 5)), QStringLiteral("5 Mar 2025"));
    EXPECT_EQ(DocumentPageData::joinNonEmpty({}), QString());
}

TEST(DocumentPageData, NotesFallBackToDefaultTermsOnlyWhenEmpty)
{
    CompanySettings company;
    company.defaultTerms = QStringLiteral(" Pay in 30 days ");
    company.includeDefaultTerms = true;
    // Notes made of blanks count as empty, just like notes that are not set. The default terms
    // come back trimmed.
    EXPECT_EQ(DocumentPageData::composeNotesWithTerms(QStringLiteral("   "), company), QStringLiteral("Pay in 30 days"));
    EXPECT_EQ(DocumentPageData::composeNotesWithTerms(std::nullopt, company), QStringLiteral("Pay in 30 days"));
    // The document's own notes replace the default terms; the two are not joined.
    EXPECT_EQ(DocumentPageData::composeNotesWithTerms(QStringLiteral(" Own "), company), QStringLiteral("Own"));
    company.includeDefaultTerms = false;
    // With the terms switched off and nothing written, the result is no value at all, which is
    // different from an empty string.
    EXPECT_EQ(DocumentPageData::composeNotesWithTerms(QStringLiteral(" "), company), std::nullopt);
}

TEST(DocumentPdfNames, FileNameAndSubject)
{
    struct Case {
        QString docType, number, file;
    };
    // Blanks become underscores in the type but stay in the number, as "Tax_Invoice_INV 7.pdf"
    // shows. Each character that file systems reserve, and each control character including 0x7F,
    // turns into one underscore, so the name keeps its length and a number cannot add a folder to
    // the path.
    const QList<Case> cases = {
        {"Quote", "Q2025-0007", "Quote_Q2025-0007.pdf"},
        {"Quote", "Preview", "Quote_Preview.pdf"},
        {"Tax Invoice", "INV 7", "Tax_Invoice_INV 7.pdf"},
        {"Invoice", "A/B\\C:D*E?F\"G<H>I|J", "Invoice_A_B_C_D_E_F_G_H_I_J.pdf"},
        {"Invoice", QStringLiteral("X\nY\tZ") + QChar(0x7F), "Invoice_X_Y_Z_.pdf"},
    };
    for (const Case &c : cases) {
        DocumentInputs in;
        in.docType = c.docType;
        in.number = c.number;
        EXPECT_EQ(DocumentPdf::fileName(in), c.file);
    }
    DocumentInputs in;
    in.docType = QStringLiteral("Quote");
    in.number = QStringLiteral("Q2025-0007");
    EXPECT_EQ(DocumentPdf::shareSubject(in), QStringLiteral("Quote Q2025-0007"));
}

// The first source that is set wins: the template passed in, then the document's own, then the
// company's default.
TEST(DocumentPdfNames, CurrentTemplateOrder)
{
    CompanySettings company;
    company.defaultDocTemplateId = QStringLiteral("emerald_brief");
    DocumentInputs in;
    EXPECT_EQ(DocumentPdf::currentTemplate(std::nullopt, in, company), DocTemplate::EmeraldBrief);
    in.templ = DocTemplate::SlateMinimal;
    EXPECT_EQ(DocumentPdf::currentTemplate(std::nullopt, in, company), DocTemplate::SlateMinimal);
    EXPECT_EQ(DocumentPdf::currentTemplate(DocTemplate::Corporate, in, company), DocTemplate::Corporate);
    // An unknown id falls back to Corporate. The document's template is reset because it would
    // otherwise win before the id is looked at.
    company.defaultDocTemplateId = QStringLiteral("nope");
    in.templ.reset();
    EXPECT_EQ(DocumentPdf::currentTemplate(std::nullopt, in, company), DocTemplate::Corporate);
}

} // namespace
} // namespace kestrel
