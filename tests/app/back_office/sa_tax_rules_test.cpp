// The South African tax rules and the figures of the tax screens, over a fixed clock and zone.
#include "app/back_office/expenses/expense.h"
#include "app/back_office/sars/sa_tax_service.h"
#include "app/back_office/sars/tax_figures.h"
#include "app/core/clock.h"
#include "app/settings/company_settings.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrel;

namespace {

// Pins the tax arithmetic at the points where a result changes: bracket edges, VAT thresholds,
// rounding ties and the limits of the financial year. Plain tests cover the stateless rules of
// SATaxService; the fixture tests fix the local zone, build a FinancialYearWindow for a chosen day
// and pass it with invoices, deposits and expenses to TaxFigures. Invoices and deposits are placed
// in the window by instant, expenses by local day, so moving a boundary affects several tests at
// once.
const QTimeZone kJohannesburg("Africa/Johannesburg");

class TaxYearTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setLocalZone(kJohannesburg); }
    void TearDown() override { Clock::reset(); }

    static QDateTime local(int y, int m, int d, int h = 0, int min = 0)
    {
        return QDateTime(QDate(y, m, d), QTime(h, min), kJohannesburg);
    }
    // The window of the default year end (28 February) on the given day at noon.
    static FinancialYearWindow windowOn(int y, int m, int d, int endDay = 28)
    {
        // The month is fixed to February, the one month whose length varies. Noon keeps the chosen
        // day well away from either midnight.
        CompanySettings settings;
        settings.financialYearEndMonth = 2;
        settings.financialYearEndDay = endDay;
        return FinancialYearWindow::current(settings, local(y, m, d, 12));
    }
};

TEST(SATaxRules, TurnoverTaxAtTheBracketEdges)
{
    // The expected values follow from 1% above 600000 and 2% above 950000: for 1000000 that is
    // 3500 + 0.02 × 50000 = 4500, and for 2300000 it is 3500 + 27000 = 30500. One cent above the
    // ceiling the tax drops to 0, because this regime no longer applies. 600000.50 lies between
    // two whole-rand bounds and is charged nothing.
    const struct {
        double turnover;
        double tax;
    } cases[] = {
        {0, 0},           {-5, 0},         {600000, 0},     {600000.50, 0},       {600001, 0.01},
        {750000, 1500},   {950000, 3500},  {950001, 3500.02}, {1000000, 4500},   {2300000, 30500},
        {2300000.01, 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(SATaxService::calculateTurnoverTax(c.turnover), c.tax, 1e-6) << c.turnover;

    // The rate is a percentage: 4500 / 1000000 is 0.45%. Zero turnover has to give 0, not the
    // result of a division by zero.
    EXPECT_NEAR(SATaxService::effectiveTurnoverTaxRate(1000000), 0.45, 1e-9);
    EXPECT_EQ(SATaxService::effectiveTurnoverTaxRate(0), 0.0);
    EXPECT_EQ(SATaxService::effectiveTurnoverTaxRate(3000000), 0.0) << "above the ceiling nothing is charged";
}

TEST(SATaxRules, ActiveBracketStatusProgressAndRemaining)
{
    const auto &brackets = SATaxService::table().turnoverTaxBrackets;
    // The ceiling itself still belongs to the last bracket, and one cent more belongs to none. At
    // the other end, negative turnover falls in the first bracket instead of having no bracket.
    EXPECT_EQ(SATaxService::activeTurnoverTaxBracket(2300000), brackets[2]);
    EXPECT_EQ(SATaxService::activeTurnoverTaxBracket(2300000.01), std::nullopt);
    EXPECT_EQ(SATaxService::activeTurnoverTaxBracket(600000.50), brackets[1])
        << "between the whole-rand bounds the bracket above is named while its tax is 0";
    EXPECT_EQ(SATaxService::activeTurnoverTaxBracket(600000), brackets[0]);
    EXPECT_EQ(SATaxService::activeTurnoverTaxBracket(-1), brackets[0]);

    // Both thresholds are inclusive from below: exactly 120000 is already voluntary, exactly
    // 2300000 already mandatory.
    const struct {
        double turnover;
        VatStatus status;
    } statuses[] = {{119999.99, VatStatus::belowThreshold},
                    {120000, VatStatus::voluntary},
                    {2299999.99, VatStatus::voluntary},
                    {2300000, VatStatus::mandatory}};
    for (const auto &c : statuses)
        EXPECT_EQ(SATaxService::vatStatus(c.turnover), c.status) << c.turnover;
    EXPECT_TRUE(SATaxService::isTurnoverTaxEligible(2300000)) << "mandatory VAT and still turnover tax";

    // Progress is held between 0 and 1, with 1150000 / 2300000 = 0.5 in between. The remaining
    // amount is held at 0 from below only, so a negative turnover raises it above the threshold.
    EXPECT_EQ(SATaxService::vatThresholdProgress(-100), 0.0);
    EXPECT_EQ(SATaxService::vatThresholdProgress(1150000), 0.5);
    EXPECT_EQ(SATaxService::vatThresholdProgress(5000000), 1.0);
    EXPECT_EQ(SATaxService::turnoverRemainingBeforeVat(3000000), 0.0);
    EXPECT_EQ(SATaxService::turnoverRemainingBeforeVat(0), 2300000.0);
    EXPECT_EQ(SATaxService::turnoverRemainingBeforeVat(-100), 2300100.0) << "no upper limit";
}

TEST(SATaxRules, FormatRandRoundsTheExactValueHalfUp)
{
    // Rounding looks at the exact binary value, not the decimal written here. 0.125 is a true tie
    // and goes up to 0.13; 2.675 and 1.005 are stored slightly below their tie and go down, 0.005
    // slightly above and goes up. Rounding happens before grouping, so 999.995 carries into R1
    // 000.00. A small negative amount keeps its sign even when it rounds to zero, but -0.0 doesn't
    // show one.
    const struct {
        double amount;
        const char *text;
    } cases[] = {
        {0, "R0.00"},           {-0.0, "R0.00"},        {5, "R5.00"},
        {999.5, "R999.50"},     {1234567.891, "R1 234 567.89"}, {600001, "R600 001.00"},
        {-1500, "-R1 500.00"},  {-0.001, "-R0.00"},     {0.125, "R0.13"},
        {2.675, "R2.67"},       {0.005, "R0.01"},       {1.005, "R1.00"},
        {999.995, "R1 000.00"}, {999999.999, "R1 000 000.00"}, {123, "R123.00"},
        {1150 - 1150 / 1.15, "R150.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SATaxService::formatRand(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

TEST(SATaxRules, TheTaxFiguresComeFromOneTableOfTheTaxYear)
{
    const SATaxTable &table = SATaxService::table();
    // These values belong together: replacing the table with another year's means revisiting the
    // expectations here and in the bracket tests.
    EXPECT_EQ(table.taxYear, "2026");
    EXPECT_EQ(SATaxService::percentText(table.companyTaxRate), "27%");
    EXPECT_EQ(SATaxService::percentText(table.vatRate), "15%");
    EXPECT_EQ(SATaxService::thresholdShortText(), "R2.3M");
    // The VAT in an invoice is shared out by the part paid: (1150 - 1000) × 575 / 1150 = 75. A
    // total of 0 must give 0, as there is nothing to divide by.
    EXPECT_EQ(SATaxService::invoiceVatShare(1150, 1000, 575), 75.0);
    EXPECT_EQ(SATaxService::invoiceVatShare(0, 1000, 575), 0.0);
    // An amount that includes 15% VAT contains 15/115 of itself: 1150 - 1150 / 1.15 = 150.
    EXPECT_NEAR(SATaxService::inclusiveVatShare(1150), 150.0, 1e-9);
}

TEST_F(TaxYearTest, TheFinancialYearWindowFollowsTheYearEnd)
{
    // The year-end day still belongs to the old year, and the next day opens a new one. An end day
    // the month lacks falls back to its last day, so 31 gives 28 February 2027 and 29 February
    // 2028. With the end day 28, the year after 28 February 2024 starts on the 29th.
    const struct {
        QDate today;
        int endDay;
        QDate start;
        QDate yearEnd;
    } cases[] = {
        {QDate(2022, 3, 10), 28, QDate(2022, 3, 1), QDate(2023, 2, 28)},
        {QDate(2023, 2, 28), 28, QDate(2022, 3, 1), QDate(2023, 2, 28)},
        {QDate(2023, 3, 1), 28, QDate(2023, 3, 1), QDate(2024, 2, 28)},
        {QDate(2024, 3, 5), 28, QDate(2024, 2, 29), QDate(2025, 2, 28)},
        {QDate(2027, 2, 1), 31, QDate(2026, 3, 1), QDate(2027, 2, 28)},
        {QDate(2028, 1, 10), 31, QDate(2027, 3, 1), QDate(2028, 2, 29)},
    };
    for (const auto &c : cases) {
        const FinancialYearWindow window = windowOn(c.today.year(), c.today.month(), c.today.day(), c.endDay);
        EXPECT_EQ(window.start, QDateTime(c.start, QTime(0, 0), kJohannesburg)) << c.today.toString().toStdString();
        EXPECT_EQ(window.yearEnd.date(), c.yearEnd) << c.today.toString().toStdString();
        // The window's end is exclusive, the midnight after yearEnd, so comparisons by instant
        // include the whole last day.
        EXPECT_EQ(window.end, QDateTime(c.yearEnd.addDays(1), QTime(0, 0), kJohannesburg)) << c.today.toString().toStdString();
    }
}

QJsonObject invoice(const QString &createdAt, const QString &status, double total, double subtotal, double paid)
{
    return {{"created_at", createdAt}, {"status", status}, {"total", total}, {"subtotal", subtotal},
            {"amount_paid", paid}};
}

// The payload may be an object or JSON text holding one, which is why it is passed as a plain
// QJsonValue.
QJsonObject deposit(const QString &createdAt, const QJsonValue &payload)
{
    return {{"created_at", createdAt}, {"payload", payload}};
}

Expense expense(const QDate &day, double amount, bool claimable)
{
    Expense e;
    e.amount = amount;
    e.vatClaimable = claimable;
    // The VAT is derived by the production rule, so amounts such as 115 are chosen to give round
    // figures: 15 when claimable.
    e.vatAmount = Expense::vatFor(amount, claimable);
    e.date = QDateTime(day, QTime(0, 0), kJohannesburg);
    return e;
}

TEST_F(TaxYearTest, InvoicesCountByInstantInsideTheWindow)
{
    // 10 January 2023 lies in the year from 1 March 2022 to 28 February 2023.
    const FinancialYearWindow window = windowOn(2023, 1, 10);
    TaxSources sources;
    // 23:59 on the year-end day in Johannesburg is 21:59Z; 00:00 the next day is 22:00Z.
    sources.invoices = {invoice("2023-02-28T21:59:00+00:00", "paid", 1150, 1000, 1150),
                        invoice("2023-02-28T22:00:00+00:00", "paid", 1150, 1000, 1150),
                        invoice("2022-02-28T22:00:00Z", "partly_paid", 2300, 2000, 575),
                        invoice("2022-02-28T21:59:59Z", "paid", 1000, 1000, 1000),
                        invoice("not a time", "paid", 500, 500, 500),
                        invoice("2022-06-01T10:00:00Z", "paid", 230, 200, 0),
                        invoice("2022-06-01T10:00:00Z", "cancelled", 999, 999, 999),
                        invoice("2022-06-01T10:00:00Z", "sent", 999, 999, 0)};
    const SarsFigures figures = TaxFigures::sarsFigures(window, sources);
    EXPECT_EQ(figures.invoiceCount, 3) << "year-end 23:59, the first minute of the year, stored paid with 0 paid";
    // Partly paid adds the 575 received, not the total of 2300, while an invoice stored as paid
    // with nothing recorded adds its full 230. Left out are the row exactly at the exclusive end,
    // the one a second before the start, the unreadable time, the cancelled row despite its
    // payment, and the sent row without one.
    EXPECT_DOUBLE_EQ(figures.turnover, 1150 + 575 + 230);
    // The shares are 1150 - 1000 = 150, then 300 × 575 / 2300 = 75, then 230 - 200 = 30.
    EXPECT_DOUBLE_EQ(figures.vatCollected, 150 + 75 + 30);
}

TEST_F(TaxYearTest, OnlyDepositsMarkedForTaxWithABooleanCount)
{
    const FinancialYearWindow window = windowOn(2023, 1, 10);
    const QString inside = "2022-07-01T08:00:00Z";
    // An empty optional means the deposit is no taxable income at all; 0.0 means it is one whose
    // amount is missing. An amount of the wrong type rejects the row, and so does the text "true"
    // in place of the boolean.
    const struct {
        const char *what;
        QJsonObject row;
        std::optional<double> amount;
    } cases[] = {
        {"object payload", deposit(inside, QJsonObject{{"amount", 1150}, {"include_in_tax", true}}), 1150},
        {"JSON text payload", deposit(inside, R"({"amount": 200.5, "include_in_tax": true})"), 200.5},
        {"include_in_tax as text", deposit(inside, QJsonObject{{"amount", 100}, {"include_in_tax", "true"}}),
         std::nullopt},
        {"not for tax", deposit(inside, QJsonObject{{"amount", 100}, {"include_in_tax", false}}), std::nullopt},
        {"no amount", deposit(inside, QJsonObject{{"include_in_tax", true}}), 0.0},
        {"amount as text", deposit(inside, QJsonObject{{"amount", "100"}, {"include_in_tax", true}}),
         std::nullopt},
        {"broken JSON text", deposit(inside, "{amount"), std::nullopt},
        {"JSON text of a list", deposit(inside, "[1]"), std::nullopt},
        {"no payload", QJsonObject{{"created_at", inside}}, std::nullopt},
        {"outside the window",
         deposit("2023-03-01T08:00:00Z", QJsonObject{{"amount", 100}, {"include_in_tax", true}}), std::nullopt},
        {"no time", QJsonObject{{"payload", QJsonObject{{"amount", 100}, {"include_in_tax", true}}}}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TaxFigures::taxableDeposit(c.row, window), c.amount) << c.what;

    TaxSources sources;
    // The second deposit carries the flag as text and must add nothing, so turnover stays 1150.
    sources.deposits = {cases[0].row, cases[2].row};
    const SarsFigures figures = TaxFigures::sarsFigures(window, sources);
    EXPECT_EQ(figures.turnover, 1150.0);
    EXPECT_EQ(SATaxService::formatRand(figures.vatCollected), "R150.00");
    EXPECT_EQ(figures.invoiceCount, 0) << "a deposit is no invoice";
}

TEST_F(TaxYearTest, ExpensesCountByLocalDayAndClaimOnlyWhenFlagged)
{
    const FinancialYearWindow window = windowOn(2023, 1, 10);
    TaxSources sources;
    // The first two rows fall on the first and last day of the year, the other two just outside
    // it. The 230 isn't claimable: it counts towards the total of 345 but not towards the VAT of
    // 15. With no VAT collected, the net is 0 - 15.
    sources.expenses = {expense(QDate(2022, 3, 1), 115, true), expense(QDate(2023, 2, 28), 230, false),
                        expense(QDate(2023, 3, 1), 1000, true), expense(QDate(2022, 2, 28), 1000, true)};
    const SarsFigures figures = TaxFigures::sarsFigures(window, sources);
    EXPECT_EQ(figures.expenseCount, 2);
    EXPECT_DOUBLE_EQ(figures.expenseTotal, 345);
    EXPECT_DOUBLE_EQ(figures.claimableVat, 15);
    EXPECT_DOUBLE_EQ(figures.netVat, -15);
}

TEST_F(TaxYearTest, TheCalculatorEstimatesWhatIsPayableAndWhatIsLeft)
{
    const FinancialYearWindow window = windowOn(2023, 1, 10);
    const QString inside = "2022-07-01T08:00:00Z";

    // A thousand equal invoices bring net revenue to exactly 1000000, whose turnover tax of 4500
    // is known from the bracket test. With no expenses to claim, the whole output VAT of 150000 is
    // payable on top.
    TaxSources received;
    for (int i = 0; i < 1000; ++i)
        received.invoices.append(invoice(inside, "paid", 1150, 1000, 1150));
    TaxResult result = TaxFigures::taxResult(window, received);
    EXPECT_EQ(result.periodStart, QDate(2022, 3, 1));
    EXPECT_EQ(result.periodEnd, QDate(2023, 2, 28));
    EXPECT_EQ(result.paidInvoices, 1000);
    EXPECT_NEAR(result.outputVat, 150000, 1e-6);
    EXPECT_NEAR(result.netRevenue, 1000000, 1e-6);
    EXPECT_TRUE(result.turnoverTaxRegime);
    EXPECT_NEAR(result.incomeTax, 4500, 1e-6);
    EXPECT_NEAR(result.vatPayable, 150000, 1e-6);
    EXPECT_NEAR(result.totalPayable, 154500, 1e-6);
    EXPECT_NEAR(result.spendable, 845500, 1e-6);

    // Net revenue just over the ceiling: company tax on the gross profit.
    TaxSources company;
    // Total and subtotal are equal, so no VAT is involved and net revenue is one cent over the
    // ceiling.
    company.invoices = {invoice(inside, "paid", 2300000.01, 2300000.01, 2300000.01)};
    // The expense leaves a gross profit of 100000, and 27% of that is 27000.
    company.expenses = {expense(QDate(2022, 8, 1), 2200000.01, false)};
    result = TaxFigures::taxResult(window, company);
    EXPECT_FALSE(result.turnoverTaxRegime);
    EXPECT_NEAR(result.grossProfit, 100000, 1e-6);
    EXPECT_NEAR(result.incomeTax, 27000, 1e-6);

    company.expenses = {expense(QDate(2022, 8, 1), 2305000.01, false)};
    result = TaxFigures::taxResult(window, company);
    EXPECT_NEAR(result.grossProfit, -5000, 1e-6);
    EXPECT_EQ(result.incomeTax, 0.0) << "a loss pays no company tax";
    EXPECT_LT(result.spendable, 0);

    // Output VAT is 15 and claimable VAT 150. The surplus of 135 appears as a credit, and the
    // payable amount stops at 0 instead of turning negative.
    TaxSources credit;
    credit.invoices = {invoice(inside, "paid", 115, 100, 115)};
    credit.expenses = {expense(QDate(2022, 8, 1), 1150, true)};
    result = TaxFigures::taxResult(window, credit);
    EXPECT_NEAR(result.vatCredit, 150 - 15, 1e-9);
    EXPECT_EQ(result.vatPayable, 0.0);

    TaxSources statuses;
    // These four have no payment recorded, so they are reported as excluded and add no revenue.
    for (const char *status : {"draft", "sent", "overdue", "cancelled"})
        statuses.invoices.append(invoice(inside, status, 100, 100, 0));
    statuses.invoices.append(invoice(inside, "partly_paid", 100, 100, 0));
    // A recorded payment outweighs the stored status: this sent invoice counts as partly paid and
    // brings in its 40.
    statuses.invoices.append(invoice(inside, "sent", 100, 100, 40));
    // The deposit adds 1150 to the 40 for a gross revenue of 1190. The invoices have equal totals
    // and subtotals, so all of the R150.00 output VAT comes from the deposit.
    statuses.deposits = {deposit(inside, QJsonObject{{"amount", 1150}, {"include_in_tax", true}})};
    result = TaxFigures::taxResult(window, statuses);
    EXPECT_EQ(result.excludedInvoices, 4);
    EXPECT_EQ(result.partlyPaidInvoices, 2) << "stored partly paid with nothing paid, and a sent row with a payment";
    EXPECT_EQ(result.paidInvoices, 0);
    EXPECT_NEAR(result.grossRevenue, 1150 + 40, 1e-9);
    EXPECT_EQ(SATaxService::formatRand(result.outputVat), "R150.00");
}

} // namespace
