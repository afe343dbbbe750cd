// Reading typed money and quantities, and the sentence a form shows when it refuses one.
#include "app/core/amount_parser.h"
#include "app/core/app_exception.h"

#include <QLocale>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

TEST(AmountParserTest, ReadsWhatUsersType)
{
    // A comma groups thousands when exactly three digits follow it, so "1,500" is 1500; otherwise
    // a single comma is the decimal sign, so "99,95" is 99.95 and "1,5000" is 1.5. Mixed or
    // misplaced groups are refused rather than guessed at: "0,500" and "1234,567" fit neither
    // reading. Spaces group in the same way, no-break ones included, and the minus may stand
    // before or after the R, but only once.
    const struct {
        const char16_t *text;
        std::optional<double> amount;
    } cases[] = {
        {u"1500", 1500},
        {u"  19.99 ", 19.99},
        {u"0.1", 0.1},
        {u".5", 0.5},
        {u"1,500", 1500},
        {u"1,234,567.50", 1234567.5},
        {u"R1,500.00", 1500},
        {u"R 1,234.50", 1234.5},
        {u"-R 1,234.50", -1234.5},
        {u"R -50", -50},
        {u"-0", 0},
        {u"99,95", 99.95},
        {u"12,5", 12.5},
        {u"1,5000", 1.5},
        {u"R 1 500,50", 1500.5},
        {u"120 400", 120400},
        {u"1\u00a0234\u00a0567.25", 1234567.25},
        {u"R\u202f2\u202f000", 2000},
        {u"1250.125", 1250.125},
        // No number.
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"R", std::nullopt},
        {u"-", std::nullopt},
        {u"abc", std::nullopt},
        {u"12abc", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"1,50,0", std::nullopt},
        {u"1,5,0", std::nullopt},
        {u"1,234,5", std::nullopt},
        {u"1.500,00", std::nullopt},
        {u"1,50.5", std::nullopt},
        {u"0,500", std::nullopt},
        {u"1234,567", std::nullopt},
        {u"1 500,000", std::nullopt},
        {u"1,500 000", std::nullopt},
        {u"12 5", std::nullopt},
        {u"1 500 ,50", std::nullopt},
        {u"1.", std::nullopt},
        {u",", std::nullopt},
        {u"--5", std::nullopt},
        {u"-R-5", std::nullopt},
        {u"R R5", std::nullopt},
        {u"+5", std::nullopt},
        {u"$5", std::nullopt},
        {u"1e5", std::nullopt},
        {u"0x1A", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"\u0661\u0662", std::nullopt},
    };
    // A default-constructed QLocale takes the current default, kept here because setDefault below
    // changes it for the whole process.
    const QLocale before;
    // A machine set to a decimal-comma locale reads the same.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const auto &c : cases) {
            const QString text = QString::fromUtf16(c.text);
            // Exact equality: the nearest double to what was typed, never a rounded cousin.
            EXPECT_EQ(parseAmount(text), c.amount) << qPrintable(text) << " in " << qPrintable(locale.name());
        }
    }
    // The checks in the loop are EXPECT, not ASSERT, so a mismatch does not return early and leave
    // the German locale set for later tests.
    QLocale::setDefault(before);

    // Four hundred nines are near 1e400, while a double ends near 1.8e308. The answer must be no
    // amount, not infinity.
    EXPECT_EQ(parseAmount(QString(400, u'9')), std::nullopt) << "beyond a double";
}

// What a form shows for a stored amount reads back as that amount, without noise.
TEST(AmountParserTest, InputTextShowsDecimalsOnlyWhenThereAreAny)
{
    // The sum 0.1 + 0.2 is stored as 0.30000000000000004 and must show as 0.3. 15000.004 rounds to
    // whole cents as 15000.00, so its decimals disappear.
    struct Case {
        double value;
        const char *text;
    } cases[] = {{1500, "1500"}, {1234.56, "1234.56"}, {1500.75, "1500.75"}, {99.5, "99.5"}, {0.1 + 0.2, "0.3"},
                 {15000.004, "15000"}};
    for (const Case &c : cases) {
        EXPECT_EQ(amountInputText(c.value), QString::fromLatin1(c.text)) << c.value;
        // The text holds cents at most, so the amount read back is compared with the value rounded
        // to cents: 15000.004 becomes 1500000.4, then 1500000, then 15000.
        EXPECT_EQ(parseAmount(amountInputText(c.value)), std::round(c.value * 100) / 100) << c.value;
    }
}

TEST(AmountParserTest, FormsRefuseNamingTheField)
{
    EXPECT_EQ(requireAmount(u"R 1,500.00", QStringLiteral("Unit price")), 1500);
    EXPECT_EQ(optionalAmount(u"12,5", QStringLiteral("Quantity")), 12.5);
    // Blank input, a no-break space included, means no amount for an optional field. The same
    // blank is refused by requireAmount, as the first case below shows.
    EXPECT_EQ(optionalAmount(u" \u00a0", QStringLiteral("Quantity")), std::nullopt);

    const struct {
        const char *name;
        std::function<void()> read;
        const char *message;
    } refusals[] = {
        {"required blank", [] { requireAmount(u"", QStringLiteral("Unit price")); },
         "Enter a valid amount for Unit price."},
        {"required bad", [] { requireAmount(u"1.2.3", QStringLiteral("Amount paid")); },
         "Enter a valid amount for Amount paid."},
        {"optional bad", [] { optionalAmount(u"R", QStringLiteral("Discount")); },
         "Enter a valid amount for Discount."},
    };
    for (const auto &r : refusals) {
        // The sentence itself is checked, so the exception is caught by hand. A read that returns
        // normally reaches ADD_FAILURE, and an exception of another type leaves the test and fails
        // it.
        try {
            r.read();
            ADD_FAILURE() << r.name << ": accepted";
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(r.message)) << r.name;
        }
    }
}

} // namespace
