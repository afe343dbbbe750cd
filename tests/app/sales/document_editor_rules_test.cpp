// The rules behind the quote and invoice editors: reading a new line, stored numbers kept on
// reopening, the discount range, notes with terms, and payment terms from stored dates.
#include "app/core/clock.h"
#include "app/sales/editors/document_editor_rules.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::DocumentEditorRules;

namespace {

// Checks the editor rules as plain functions, without a window or a backend. submitLine is driven
// by a table of these cases, each stating either the refusal text or the numbers expected; the
// remaining rules have a test each with their own small tables. Together they follow a value from
// typed text to a stored number and back to the text shown on reopening. Only the payment terms
// depend on the Clock, and that test sets and resets the zone itself.
struct LineCase {
    const char *name;
    LineDraft draft;
    // Empty when a line comes out.
    QString refusal;
    double quantity = 0;
    double unitPrice = 0;
    double vatRate = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

LineDraft draft(QString description, QString quantity, QString price, bool vatOn = true)
{
    LineDraft d;
    d.description = std::move(description);
    d.quantity = std::move(quantity);
    d.price = std::move(price);
    d.vatOn = vatOn;
    return d;
}

class SubmitLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SubmitLineTest, ReadsOrRefusesWithTheFieldsName)
{
    // submitLine returns a variant holding either the finished line or the refusal text, and each
    // case must produce exactly the one it names.
    const LineCase &c = GetParam();
    const auto result = submitLine(c.draft);
    if (!c.refusal.isEmpty()) {
        ASSERT_TRUE(std::holds_alternative<QString>(result));
        EXPECT_EQ(std::get<QString>(result), c.refusal);
        return;
    }
    // The streamed part is evaluated only if the assertion fails, when the variant holds the
    // QString, so the get is valid there.
    ASSERT_TRUE(std::holds_alternative<LineItem>(result)) << std::get<QString>(result).toStdString();
    const LineItem &line = std::get<LineItem>(result);
    EXPECT_EQ(line.quantity, c.quantity);
    EXPECT_EQ(line.unitPrice, c.unitPrice);
    EXPECT_EQ(line.vatRate, c.vatRate);
    EXPECT_EQ(line.description, c.draft.description.trimmed());
    // 36 characters is the length of a UUID with hyphens and without braces.
    EXPECT_EQ(line.id.size(), 36);
}

// A comma is read by its context: in "2,5" and "R 1 500,50" it is the decimal mark, in "R1,500.00"
// it groups thousands because a point follows. An empty quantity means 1, but an empty price is
// refused. A negative quantity passes through.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubmitLineTest,
    ::testing::Values(
        LineCase{"blank description", draft("   ", "1", "10"), "Description is required"},
        LineCase{"empty price", draft("Paint", "1", "  "), "Price is required"},
        LineCase{"price of letters", draft("Paint", "1", "abc"), "Enter a valid amount for Price (excl VAT)."},
        LineCase{"quantity of letters", draft("Paint", "two", "10"), "Enter a valid number for Qty."},
        LineCase{"cleared quantity means one", draft("Paint", "", "99.5"), {}, 1, 99.5, 0.15},
        LineCase{"grouped price", draft(" Paint ", "2,5", "R1,500.00"), {}, 2.5, 1500, 0.15},
        LineCase{"blank-grouped price with a decimal comma", draft("Paint", "3", "R 1 500,50"), {}, 3, 1500.5, 0.15},
        LineCase{"VAT off", draft("Paint", "1", "100", false), {}, 1, 100, 0},
        LineCase{"negative quantity as typed", draft("Refund", "-1", "100"), {}, -1, 100, 0.15}));

TEST(DocumentEditorRules, PickedPictureAndUnitStayOnTheLine)
{
    LineDraft d = draft("Tile", "4", "12.50");
    d.unit = QStringLiteral("litre");
    d.imagePath = QStringLiteral("company/tile.png");
    // If the draft were refused, std::get would throw and fail the test.
    const LineItem line = std::get<LineItem>(submitLine(d));
    EXPECT_EQ(line.unit, "litre");
    EXPECT_EQ(line.imagePath, "company/tile.png");
}

TEST(DocumentEditorRules, StoredNumbersSurviveAnUntouchedField)
{
    struct Case {
        double stored;
        QString shown;
    };
    for (const Case &c : {Case{12.5, "12.5"}, Case{13, "13"}, Case{43.478260869565, "43.48"}, Case{0, ""},
                          Case{-2, ""}}) {
        // The field shows at most two decimals without trailing zeros, and stays blank for zero
        // and for negative numbers.
        EXPECT_EQ(fieldText(c.stored), c.shown) << c.stored;
        // Remembers the text shown together with the exact number. Unchanged text returns the
        // stored 43.478260869565, which with 15% VAT makes 50; reading the rounded 43.48 back
        // would make 50.002.
        const KeptNumber kept{fieldText(c.stored), c.stored};
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(kept.valueFor(c.shown), c.stored) << "reopened and saved unchanged";
        }
    }
    const KeptNumber kept{QStringLiteral("43.48"), 43.478260869565};
    EXPECT_EQ(kept.valueFor(QStringLiteral("43.5")), 43.5) << "an edited field is read as typed";
    // Neither text equals the one shown, so both are parsed, and what can't be read counts as 0.
    EXPECT_EQ(kept.valueFor(QStringLiteral("x")), 0);
    EXPECT_EQ(kept.valueFor(QString()), 0);
}

TEST(DocumentEditorRules, DiscountMustLieWithin0And100)
{
    // Both ends are allowed, and nullopt means there is no objection.
    for (double ok : {0.0, 12.5, 100.0})
        EXPECT_EQ(checkDiscount(ok), std::nullopt) << ok;
    for (double bad : {-0.01, 100.5, 120.0})
        EXPECT_EQ(checkDiscount(bad), QString("Discount % must be between 0 and 100.")) << bad;
}

TEST(DocumentEditorRules, NotesTakeTheTermsOnce)
{
    struct Case {
        const char *notes;
        const char *terms;
        bool include;
        std::optional<QString> expected;
    };
    // Both texts are trimmed and joined by a blank line. Terms already present in the notes aren't
    // added again, so saving a reopened document doesn't double them. When nothing is left the
    // result is nullopt, not an empty string.
    const Case cases[] = {
        {" Thanks! ", " Pay in 30 days ", true, QString("Thanks!\n\nPay in 30 days")},
        {"Thanks!\n\nPay in 30 days", "Pay in 30 days", true, QString("Thanks!\n\nPay in 30 days")},
        {"", "Pay in 30 days", true, QString("Pay in 30 days")},
        {"Thanks!", "Pay in 30 days", false, QString("Thanks!")},
        {"  ", "  ", true, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(composeNotes(c.notes, c.terms, c.include), c.expected) << c.notes << " / " << c.terms;
}

TEST(DocumentEditorRules, PaymentTermsFromStoredDates)
{
    Clock::setLocalZone(QTimeZone("Africa/Johannesburg"));
    const QDateTime created = QDateTime::fromString("2026-03-01T08:00:00Z", Qt::ISODate);
    struct Case {
        const char *due;
        int terms;
    };
    // The gap in days snaps to the nearest of the offered terms, and a tie goes to the shorter: 22
    // days is 8 from both 14 and 30 and gives 14, and 45 gives 30. Ten days is nearer 7 than 14,
    // 100 days stops at 60, and a due date before creation gives 30.
    const Case cases[] = {
        {"2026-03-31T08:00:00Z", 30}, {"2026-03-16T08:00:00Z", 14}, {"2026-02-20T08:00:00Z", 30},
        {"2026-03-01T09:00:00Z", 0},  {"2026-03-11T08:00:00Z", 7},  {"2026-03-23T08:00:00Z", 14},
        {"2026-04-15T08:00:00Z", 30}, {"2026-06-09T08:00:00Z", 60},
        // 22:30 UTC on 31 March is already 1 April in SAST: 31 days, nearest 30.
        {"2026-03-31T22:30:00Z", 30},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paymentTermsFor(created, QDateTime::fromString(c.due, Qt::ISODate)), c.terms) << c.due;
    // There is no fixture here to do this, and the zone would otherwise carry over into later
    // tests.
    Clock::reset();
}

TEST(DocumentEditorRules, QuantitiesAndWholePercents)
{
    EXPECT_EQ(quantityText(1), "1.0");
    EXPECT_EQ(quantityText(2.5), "2.5");
    EXPECT_EQ(quantityText(0.333), "0.333");
    // A half rounds up, so 12.5 becomes 13.
    EXPECT_EQ(wholePercent(12.5), "13");
    EXPECT_EQ(wholePercent(43.48), "43");
    EXPECT_EQ(numberOr0("R1,500.00"), 1500);
    EXPECT_EQ(numberOr0("ten"), 0);
}

} // namespace
