// The totals rule of quotes and invoices, and the money formatter that shows its amounts.
#include "app/sales/invoices/invoice.h"
#include "app/sales/quotes/quote.h"
#include "app/core/money_format.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Builds a line from the three numbers these tests vary. The VAT rate is a fraction, not a
// percentage: 0.15 on a price of 100 gives 15.
LineItem line(double quantity, double unitPrice, double vatRate)
{
    LineItem item;
    item.quantity = quantity;
    item.unitPrice = unitPrice;
    item.vatRate = vatRate;
    item.unit = QStringLiteral("each");
    return item;
}

// One row of the table below, filled by position, so the order of these fields must match the
// braces in the TotalsCase entries. The expected totals run subtotal, discount, total without VAT,
// VAT, total with VAT, deposit.
struct TotalsCase {
    const char *name;
    QList<LineItem> items;
    double discountPercent;
    QString depositMode;
    double depositPercent;
    double fixedDeposit;
    DocumentTotals expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const TotalsCase &c, std::ostream *os)
{
    *os << c.name;
}

class DocumentTotalsTest : public ::testing::TestWithParam<TotalsCase> {};

// Feeds the same inputs to a quote and an invoice and holds both to one expected result, so a
// change to the rule in only one of the two types fails here.
TEST_P(DocumentTotalsTest, QuoteAndInvoiceAgree)
{
    const TotalsCase &c = GetParam();
    Quote quote;
    quote.items = c.items;
    quote.discountPercent = c.discountPercent;
    quote.depositMode = c.depositMode;
    quote.depositPercent = c.depositPercent;
    quote.fixedDepositAmount = c.fixedDeposit;
    Invoice invoice;
    invoice.items = c.items;
    invoice.discountPercent = c.discountPercent;
    invoice.depositMode = c.depositMode;
    invoice.depositPercent = c.depositPercent;
    invoice.fixedDepositAmount = c.fixedDeposit;

    for (const DocumentTotals &totals : {quote.totals(), invoice.totals()}) {
        EXPECT_DOUBLE_EQ(totals.subtotal, c.expected.subtotal);
        EXPECT_DOUBLE_EQ(totals.discountAmount, c.expected.discountAmount);
        EXPECT_DOUBLE_EQ(totals.totalExclVat, c.expected.totalExclVat);
        EXPECT_DOUBLE_EQ(totals.totalVat, c.expected.totalVat);
        EXPECT_DOUBLE_EQ(totals.totalInclVat, c.expected.totalInclVat);
        EXPECT_DOUBLE_EQ(totals.depositAmount, c.expected.depositAmount);
    }
    // The single-value accessors must give the same figures as the full totals struct.
    EXPECT_DOUBLE_EQ(quote.totalInclVat(), c.expected.totalInclVat);
    EXPECT_DOUBLE_EQ(invoice.depositAmount(), c.expected.depositAmount);
}

// One taxed and one untaxed line of 100. With a 10 percent discount the subtotal is 200, the
// discount 20 and the rest 180. Only the taxed line bears VAT, on its discounted 90, so VAT is
// 13.5 and the total 193.5.
const QList<LineItem> kMixed{line(1, 100, 0.15), line(1, 100, 0)};

// A percent deposit is taken from the total with VAT: 50 percent of 193.5 is 96.75. A fixed
// deposit is held between 0 and that total, so 500 becomes 193.5 and -10 becomes 0. Only the exact
// lower-case text "amount" picks the fixed deposit. The names become part of the test names, so
// they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rule, DocumentTotalsTest,
    ::testing::Values(
        TotalsCase{"no_lines", {}, 10, "amount", 50, 500, {0, 0, 0, 0, 0, 0}},
        TotalsCase{"one_line_discounted", {line(2, 100, 0.15)}, 10, "percent", 0, 0, {200, 20, 180, 27, 207, 0}},
        TotalsCase{"discount_taxes_only_vat_lines", kMixed, 10, "percent", 0, 0, {200, 20, 180, 13.5, 193.5, 0}},
        TotalsCase{"deposit_percent", kMixed, 10, "percent", 50, 0, {200, 20, 180, 13.5, 193.5, 96.75}},
        TotalsCase{"deposit_amount_clamped_to_total", kMixed, 10, "amount", 0, 500, {200, 20, 180, 13.5, 193.5, 193.5}},
        TotalsCase{"deposit_amount_below_zero", kMixed, 10, "amount", 0, -10, {200, 20, 180, 13.5, 193.5, 0}},
        TotalsCase{"deposit_amount_within", kMixed, 0, "amount", 50, 40, {200, 0, 200, 15, 215, 40}},
        TotalsCase{"capital_mode_is_percent", kMixed, 10, "Amount", 50, 500, {200, 20, 180, 13.5, 193.5, 96.75}},
        TotalsCase{"empty_mode_is_percent", kMixed, 10, "", 50, 500, {200, 20, 180, 13.5, 193.5, 96.75}},
        TotalsCase{"vat_zero", {line(3, 50, 0)}, 0, "percent", 0, 0, {150, 0, 150, 0, 150, 0}},
        TotalsCase{"zero_subtotal", {line(0, 100, 0.15), line(5, 0, 0.15)}, 10, "percent", 50, 0, {0, 0, 0, 0, 0, 0}},
        TotalsCase{"negative_total_asks_no_deposit", {line(1, -100, 0.15)}, 0, "percent", 50, 0,
                   {-100, 0, -100, -15, -115, 0}}),
    [](const ::testing::TestParamInfo<TotalsCase> &testCase) { return std::string(testCase.param.name); });

TEST(LineItemTest, LineTotalsIgnoreTheDiscountAndKeepPrecision)
{
    // 3 times 19.99 is 59.97, its VAT is 8.9955 and the sum 68.9655. Rounding to cents happens
    // only in the formatter, which shows 68.97.
    const LineItem item = line(3, 19.99, 0.15);
    EXPECT_NEAR(item.vatAmount(), 8.9955, 1e-12);
    EXPECT_NEAR(item.lineTotalInclVat(), 68.9655, 1e-12);
    EXPECT_EQ(MoneyFormat::document(item.lineTotalInclVat()), "R 68.97");
}

TEST(MoneyFormatTest, DocumentAndListForms)
{
    // The two forms differ only in the space after the R. The sign goes before the R, an amount
    // that rounds to zero loses its minus, and rounding comes before grouping, so 999.995 gains a
    // thousands comma.
    const struct {
        double amount;
        const char *document;
        const char *list;
    } cases[] = {
        {1234.5, "R 1,234.50", "R1,234.50"},
        {-50, "-R 50.00", "-R50.00"},
        {0, "R 0.00", "R0.00"},
        {-0.001, "R 0.00", "R0.00"},
        {999.995, "R 1,000.00", "R1,000.00"},
        {1234567.891, "R 1,234,567.89", "R1,234,567.89"},
        {100, "R 100.00", "R100.00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MoneyFormat::document(c.amount), c.document) << c.amount;
        EXPECT_EQ(MoneyFormat::list(c.amount), c.list) << c.amount;
    }
}

} // namespace
