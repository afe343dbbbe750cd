// The statement and report pages from fixed data: figures, page flow with footers, empty states,
// wrapping of long cells, and the date part of stored values.
#include "app/core/clock.h"
#include "app/rendering/statement_layout.h"
#include "app/rendering/statement_service.h"
#include "tests/support/pdf_text.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Two hours ahead of UTC all year, with no daylight saving, so the expected dates and offsets do
// not depend on the season.
const QTimeZone kJohannesburg("Africa/Johannesburg");

// Gives each test a fixed local zone and builders for rows, expenses and a company, so a test
// states only the values it is about.
class StatementLayoutTest : public ::testing::Test {
protected:
    // The zone is shared by the whole process and decides which calendar day a timestamp falls on.
    // Without a fixed one, results would follow the machine's own zone.
    void SetUp() override { Clock::setLocalZone(kJohannesburg); }
    // Runs after a failed assertion too, so a zone that a test switches to midway does not reach
    // the next test.
    void TearDown() override { Clock::reset(); }

    // Builds a row under the JSON keys of stored invoices. The default creation time is
    // mid-morning, far enough from midnight that the day is the same in UTC.
    static QJsonObject invoice(const QString &number, const QString &client, const QString &status, double total,
                               double paid, const QString &createdAt = QStringLiteral("2024-12-05T10:00:00+02:00"))
    {
        return {{"invoice_number", number}, {"client_name", client}, {"status", status},
                {"total", total},           {"amount_paid", paid},   {"created_at", createdAt}};
    }
    static Expense expense(const QString &description, QDate day, double amount, bool claimable, double vat)
    {
        Expense result;
        result.description = description;
        result.category = QStringLiteral("travel");
        result.amount = amount;
        result.vatClaimable = claimable;
        result.vatAmount = vat;
        // Midnight on the Johannesburg clock is 22:00 UTC of the day before, so a page that took
        // the UTC date would print the wrong day.
        result.date = QDateTime(day, QTime(0, 0), kJohannesburg);
        return result;
    }
    static CompanySettings company()
    {
        CompanySettings settings;
        settings.companyName = QStringLiteral("Karoo Ridge Projects (Pty) Ltd");
        settings.regNumber = QStringLiteral("2019/123456/07");
        return settings;
    }
    // Leaves the PDF and a picture of each page among the test artifacts. It asserts nothing, so a
    // file that cannot be written does not change a test's result.
    static void keep(const QByteArray &bytes, const QString &name)
    {
        QFile file(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        // Read from the bytes in memory, so the pictures do not depend on the file written above.
        PdfText pdf(bytes);
        for (int page = 0; page < pdf.pageCount(); ++page) {
            const QSizeF points = pdf.document().pagePointSize(page);
            pdf.document()
                .render(page, (points * 1.5).toSize())
                .save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS))
                          .filePath(QStringLiteral("%1_page%2.png").arg(QFileInfo(name).completeBaseName()).arg(page + 1)));
        }
    }
};

TEST_F(StatementLayoutTest, FiguresFollowTheRows)
{
    const StatementData data = StatementData::fromRows(
        {invoice("INV-1", "A", "sent", 1000, 400), invoice("INV-2", "B", "cancelled", 500, 0),
         invoice("INV-3", "C", "paid", 300, 0)},
        {}, {expense("Fuel", {2024, 12, 3}, 115, true, 15), expense("Snacks", {2024, 12, 4}, 46, false, 15)});
    // The cancelled invoice counts here: 1,000 + 500 + 300.
    EXPECT_DOUBLE_EQ(data.invoiced, 1800);
    EXPECT_DOUBLE_EQ(data.paid, 700); // 400 paid + 0 for cancelled + the whole of a paid invoice
    EXPECT_DOUBLE_EQ(data.expenseTotal, 161);
    // The snacks carry VAT of 15 as well, but it is not claimable and stays out of the sum.
    EXPECT_DOUBLE_EQ(data.vatClaim, 15);

    // A value of the wrong type is refused, not read as nought: first a total given as text, then
    // a status given as a number.
    EXPECT_THROW(StatementData::fromRows({{{"total", "lots"}}}, {}, {}), std::exception);
    EXPECT_THROW(StatementData::fromRows({}, {{{"status", 3}}}, {}), std::exception);
}

TEST_F(StatementLayoutTest, MonthlyStatementShowsSectionsFiguresAndNegativeNet)
{
    const StatementData data = StatementData::fromRows(
        {invoice("INV-2024-0001", "Mokoena Plumbing", "sent", 1000, 400)}, {},
        {expense("Fuel", {2024, 12, 3}, 1150, true, 150), expense("Snacks", {2024, 12, 5}, 46, false, 6)});
    const QByteArray bytes = StatementLayout::monthlyStatement(data, 2024, 12, company(), {2025, 1, 2});
    // Called before the checks, so the pages can be looked at even when one of them fails.
    keep(bytes, QStringLiteral("statement_negative_net.pdf"));
    PdfText pdf(bytes);
    ASSERT_TRUE(pdf.isValid());
    ASSERT_EQ(pdf.pageCount(), 1);
    const QString text = pdf.flat(0);
    // Net is what was invoiced less the expenses, not what was paid: 1,000 - (1,150 + 46) = -196,
    // with the minus sign before the currency. The VAT claim is 150, without the 6 on the snacks.
    for (const char *expected :
         {"MONTHLY STATEMENT", "December 2024", "Karoo Ridge Projects (Pty) Ltd", "Reg: 2019/123456/07", "Invoiced",
          "R 1,000.00", "Paid", "R 400.00", "Expenses", "R 1,196.00", "Net", "-R 196.00", "VAT Claim", "R 150.00",
          "Invoice #", "SENT", "Mokoena Plumbing", "3 Dec", "Yes", "\u2014", "Generated 2 Jan 2025", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // A statement drops a section that has no rows, whereas the reports below keep the table and
    // say that it is empty.
    EXPECT_FALSE(text.contains(QStringLiteral("Quote #")));
}

TEST_F(StatementLayoutTest, EmptyMonthSaysSoAndNoRegistrationLine)
{
    CompanySettings settings = company();
    settings.regNumber.clear();
    PdfText pdf(StatementLayout::monthlyStatement(StatementData{}, 2024, 12, settings, {2025, 1, 2}));
    const QString text = pdf.flat(0);
    EXPECT_TRUE(text.contains(QStringLiteral("No activity recorded for December 2024.")));
    // One for each figure: invoiced, paid, expenses, net and VAT claim. They are printed even when
    // the month is empty.
    EXPECT_EQ(text.count(QStringLiteral("R 0.00")), 5);
    EXPECT_FALSE(text.contains(QStringLiteral("Reg:")));
}

// Rows run on to further pages with the header, the footer and the table header on each.
TEST_F(StatementLayoutTest, LongStatementFlowsOntoNumberedPages)
{
    constexpr int kRows = 60;
    QList<QJsonObject> invoices;
    // Numbers are padded to four digits, so none is the start of another and each can be counted
    // exactly below.
    for (int index = 1; index <= kRows; ++index)
        invoices.append(invoice(QStringLiteral("INV-2024-%1").arg(index, 4, 10, QLatin1Char('0')),
                                QStringLiteral("Client %1").arg(index), "sent", 100 * index, 0));
    const QByteArray bytes =
        StatementLayout::monthlyStatement(StatementData::fromRows(invoices, {}, {}), 2024, 12, company(), {2025, 1, 2});
    keep(bytes, QStringLiteral("statement_long.pdf"));
    PdfText pdf(bytes);
    // Fatal, because the loop reads three pages. A change to row height or margins can alter the
    // number, and then the loop and the "of 3" footer text have to follow.
    ASSERT_EQ(pdf.pageCount(), 3);
    QString all;
    for (int page = 0; page < 3; ++page) {
        const QString text = pdf.flat(page);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of 3").arg(page + 1))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("MONTHLY STATEMENT"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Invoice #"))) << page;
        all += text;
    }
    // A count of one catches both a row lost at a page break and a row repeated on the next page.
    for (int index = 1; index <= kRows; ++index)
        EXPECT_EQ(all.count(QStringLiteral("INV-2024-%1").arg(index, 4, 10, QLatin1Char('0'))), 1) << index;
}

// A cell too long for one line wraps inside its column; nothing runs past the right margin.
TEST_F(StatementLayoutTest, LongCellsWrapInsideThePage)
{
    // The last word is a marker: finding it shows that the text was not cut off, and its place
    // shows where the last wrapped line ends.
    const QString longText = QStringLiteral(
        "Replacement of the complete hot water cylinder installation including valves, drip tray, electrical "
        "isolator, compliance certificate and the call-out fee for the weekend emergency visit ENDMARK");
    // With no blank to break at, this one can only fit if the layout splits it inside the word.
    const QString unbroken = QString(90, QLatin1Char('W'));
    const StatementData data = StatementData::fromRows({invoice("INV-9", longText, "sent", 1, 0),
                                                        invoice("INV-10", unbroken, "sent", 1, 0)},
                                                       {}, {});
    const QByteArray bytes = StatementLayout::monthlyStatement(data, 2024, 12, company(), {2025, 1, 2});
    keep(bytes, QStringLiteral("statement_wrapping.pdf"));
    PdfText pdf(bytes);
    // The position found in this text is handed to getSelectionAtIndex, so the search must run on
    // text that keeps the document's own character positions.
    const QString text = pdf.page(0);
    for (const QString &needle : {QStringLiteral("ENDMARK"), QStringLiteral("WWWW")}) {
        const qsizetype at = text.lastIndexOf(needle);
        ASSERT_GE(at, 0);
        const QPdfSelection selection = pdf.document().getSelectionAtIndex(0, int(at), int(needle.size()));
        // An A4 page is 595.28 points wide. Less the margin of 40 and with one point of tolerance,
        // the right edge may lie at 556.28 at most.
        EXPECT_LE(selection.boundingRectangle().right(), 595.28 - 40 + 1) << needle.toStdString();
    }
    // Taking the blanks out joins the pieces of the split word again. All 90 letters must follow
    // one another, so no letter is lost and no hyphen is added at a break.
    EXPECT_TRUE(pdf.flat(0).remove(QLatin1Char(' ')).contains(unbroken));
}

TEST_F(StatementLayoutTest, ReportsShowEmptyTablesAndTheirFigures)
{
    FinancialYearData year;
    year.start = {2024, 7, 1};
    year.end = {2025, 6, 30};
    // The only row in this report, so the amount, the claimable VAT and the date checked below all
    // come from it.
    year.expenses = {expense("Laptop", {2024, 8, 1}, 23000, true, 3000)};
    const QByteArray yearBytes = StatementLayout::financialYearReport(year);
    keep(yearBytes, QStringLiteral("report_financial_year.pdf"));
    PdfText yearPdf(yearBytes);
    const QString yearText = yearPdf.flat(0);
    for (const char *expected : {"Financial Year Report", "Period: 1 Jul 2024 \u2013 30 Jun 2025", "Invoices",
                                 "Amount Invoiced", "Recognized Revenue", "R 23,000.00", "No records available.",
                                 "2024-08-01", "VAT Claimable", "R 3,000.00"})
        EXPECT_TRUE(yearText.contains(QString::fromUtf8(expected))) << expected;
    // The expenses table has a row, so the single message belongs to the empty invoices.
    EXPECT_EQ(yearText.count(QStringLiteral("No records available.")), 1);

    FullBusinessData all;
    // Given out of alphabetical order on purpose: the last check of this test expects them in the
    // order given. The second client has empty details and must still be listed.
    all.clients = {{"Zulu Traders", "z@example.com", "082", "Durban"}, {"Abe", "", "", ""}};
    // In UTC this is 23:30 on 31 March, yet the report has to show 1 April. Although cancelled,
    // the invoice counts in full and its 250 counts as paid.
    all.invoices = {invoice("INV-1", "Zulu Traders", "cancelled", 1000, 250, "2025-04-01T01:30:00+02:00")};
    const QByteArray fullBytes = StatementLayout::fullBusinessReport(all, {2025, 6, 30});
    keep(fullBytes, QStringLiteral("report_full_business.pdf"));
    PdfText fullPdf(fullBytes);
    const QString fullText = fullPdf.flat(0);
    for (const char *expected : {"Full Business Report", "Generated: 30 Jun 2025", "Total Invoiced", "R 1,000.00",
                                 "Total Paid", "R 250.00", "Zulu Traders", "Durban", "2025-04-01"})
        EXPECT_TRUE(fullText.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(fullText.count(QStringLiteral("No records available.")), 2); // quotes and expenses
    EXPECT_LT(fullText.indexOf(QStringLiteral("Zulu Traders")), fullText.indexOf(QStringLiteral("Abe")));
}

// The calendar day the owner lived: a timestamp's date on the local clock.
TEST_F(StatementLayoutTest, DateOnlyReadsTheLocalCalendarDay)
{
    // The pair around midnight marks the limit: 22:30 UTC is 00:30 on 1 April in Johannesburg,
    // while 21:59:59.999 UTC is still 31 March. Text that is no timestamp is cut at its first
    // capital T, and a missing value gives an empty string.
    const struct {
        QJsonValue value;
        QString expected;
    } cases[] = {
        {QJsonValue(QStringLiteral("2025-04-01T01:30:00+02:00")), QStringLiteral("2025-04-01")},
        {QJsonValue(QStringLiteral("2025-03-31T22:30:00Z")), QStringLiteral("2025-04-01")},
        {QJsonValue(QStringLiteral("2025-03-31T21:59:59.999+00:00")), QStringLiteral("2025-03-31")},
        {QJsonValue(QStringLiteral("2025-04-01")), QStringLiteral("2025-04-01")},
        {QJsonValue(QStringLiteral("2025-04-01T08:00:00")), QStringLiteral("2025-04-01")},
        {QJsonValue(QStringLiteral("not a dateTtime")), QStringLiteral("not a date")},
        {QJsonValue(QStringLiteral("")), QStringLiteral("")},
        {QJsonValue(), QString()},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(StatementLayout::dateOnly(entry.value), entry.expected) << entry.value.toString().toStdString();
}

TEST_F(StatementLayoutTest, NamesWindowsAndDueAmounts)
{
    EXPECT_EQ(StatementService::statementFileName(2024, 12), QStringLiteral("Statement_December_2024.pdf"));
    EXPECT_EQ(StatementService::fullBusinessFileName({2025, 6, 30}), QStringLiteral("Full_Business_Report_20250630.pdf"));
    // The bound keeps milliseconds and the zone's offset in the text, and does not turn the time
    // into UTC.
    EXPECT_EQ(StatementService::windowBound(QDateTime(QDate(2024, 12, 1), QTime(0, 0), kJohannesburg)),
              QStringLiteral("2024-12-01T00:00:00.000+02:00"));
    // An offset with a half hour and a minus sign, which whole hours would not test. TearDown puts
    // the clock back afterwards.
    Clock::setLocalZone(QTimeZone("America/St_Johns"));
    EXPECT_EQ(StatementService::windowBound(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone("America/St_Johns"))),
              QStringLiteral("2025-01-01T00:00:00.000-03:30"));

    CompanySettings june;
    june.financialYearEndMonth = 6;
    june.financialYearEndDay = 30;
    // A year is named after the calendar year it ends in, and starts the day after the previous
    // year's end: 30 June 2024 plus one day.
    EXPECT_EQ(StatementService::financialYear(june, 2025), std::make_pair(QDate(2024, 7, 1), QDate(2025, 6, 30)));
    EXPECT_EQ(StatementService::financialYearFileName(june, 2025), QStringLiteral("Financial_Year_20250630.pdf"));
    CompanySettings leap;
    leap.financialYearEndMonth = 2;
    leap.financialYearEndDay = 29;
    // The end day is fitted to each February separately. 2025 has no 29th and ends on the 28th,
    // while the year before ended on 29 February 2024, so this one starts on 1 March.
    EXPECT_EQ(StatementService::financialYear(leap, 2025), std::make_pair(QDate(2024, 3, 1), QDate(2025, 2, 28)));
    leap.financialYearEndDay = 28;
    // With the 28th as end day the previous year stops on 28 February 2024, so the leap day
    // becomes the first day of this one.
    EXPECT_EQ(StatementService::financialYear(leap, 2025), std::make_pair(QDate(2024, 2, 29), QDate(2025, 2, 28)));

    // The amount due does not go below nought: 1,000 - 1,200 gives 0 and not -200, and so does a
    // negative total with nothing paid.
    EXPECT_DOUBLE_EQ(StatementLayout::dueAmount(1000, 1200), 0);
    EXPECT_DOUBLE_EQ(StatementLayout::dueAmount(1000, 300), 700);
    EXPECT_DOUBLE_EQ(StatementLayout::dueAmount(-50, 0), 0);
}

} // namespace
