// The maintenance flow's steps, the tab's figures and the reading of typed numbers.
#include "app/fleet/maintenance_rules.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::maintenance_rules;

namespace {

// Pins the maintenance rules with tables of inputs and expected results, calling plain functions
// that need no backend or widgets. The steps come back as enum values and are turned here into
// their stored texts, so the tables can be read against what the database holds. The other tables
// fix the rounding of money, the odometer bar's thresholds and what counts as a typed number.
QStringList wires(const QList<MaintenanceStatus> &steps)
{
    QStringList out;
    for (MaintenanceStatus step : steps)
        out << FleetStatus::wire(step);
    return out;
}

TEST(MaintenanceRules, NextStepsMayBeSkippedButNeverGoBack)
{
    // Each status offers the steps after it, so a scheduled record may go straight to completed.
    // Having no next step does not make a record history: an unknown or empty status has none
    // either and still counts as active.
    const struct {
        const char *status;
        QStringList next;
        bool history;
    } cases[] = {
        {"scheduled", {"booking", "in_service", "completed"}, false},
        {"booking", {"in_service", "completed"}, false},
        {"in_service", {"completed"}, false},
        {"completed", {}, true},
        {"cancelled", {}, true},
        {"pending", {}, false}, // written by older bookings: shown as active, not advanced
        {"", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(wires(nextSteps(QString::fromLatin1(c.status))), c.next);
        EXPECT_EQ(isHistory(QString::fromLatin1(c.status)), c.history);
    }
}

TEST(MaintenanceRules, MoneyIsWholeRandHalvesAwayFromZero)
{
    // The badge and the edit field round alike but differ at zero: 0.4 rounds to 0, which the
    // badge shows as R0 and the field leaves empty.
    const struct {
        double amount;
        const char *badge;
        const char *field;
    } cases[] = {
        {1499.5, "R1500", "1500"}, {1234.56, "R1235", "1235"}, {1234.49, "R1234", "1234"},
        {0, "R0", ""},             {0.4, "R0", ""},            {250000, "R250000", "250000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(wholeRand(c.amount), QString::fromLatin1(c.badge));
        EXPECT_EQ(costFieldText(c.amount), QString::fromLatin1(c.field));
    }
    EXPECT_EQ(words(QStringLiteral("in_service")), "in service");
    // Underscores become spaces and the letters keep their case.
    EXPECT_EQ(words(QStringLiteral("Oil_Change")), "Oil Change");
}

TEST(MaintenanceRules, OdometerBarWarnsFromNinetyPercentAndIsFullAtTheLimit)
{
    using Tone = OdometerBar::Tone;
    // 81000 of 90000 is exactly 0.9 and already warns, while one kilometre less does not. Past the
    // limit the ratio stays at 1, so 120000 of 90000 does not overfill the bar.
    const struct {
        int odometer;
        int limit;
        double ratio;
        Tone tone;
    } cases[] = {
        {80999, 90000, 80999.0 / 90000, Tone::Fine}, {81000, 90000, 0.9, Tone::Near},
        {89999, 90000, 89999.0 / 90000, Tone::Near}, {90000, 90000, 1.0, Tone::Due},
        {120000, 90000, 1.0, Tone::Due},             {14999, 15000, 14999.0 / 15000, Tone::Near},
        {5000, 0, 0.0, Tone::Due}, // no limit to measure against: empty and due
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.odometer << " of " << c.limit);
        const OdometerBar bar = odometerBar(c.odometer, c.limit);
        EXPECT_DOUBLE_EQ(bar.ratio, c.ratio);
        EXPECT_EQ(bar.tone, c.tone);
    }
}

TEST(MaintenanceRules, TypedCostsAndOdometersGoThroughTheOneAmountReader)
{
    // A comma before three digits separates thousands, so "1,500" is 1500; before two digits it is
    // the decimal mark, so "99,95" is 99.95. Empty text means a cost of zero but no odometer
    // reading, and neither is an error. An odometer must also be whole, so "1500.50" is good only
    // as a cost.
    const struct {
        const char *text;
        std::optional<double> cost; // none: refused
        std::optional<int> odometer;
        // Needed because a missing odometer value has two meanings: nothing was typed, or the text
        // was refused.
        bool odometerRefused;
    } cases[] = {
        {"", 0.0, std::nullopt, false},
        {"   ", 0.0, std::nullopt, false},
        {"1500.50", 1500.5, std::nullopt, true},
        {"1 500", 1500.0, 1500, false},
        {"1,500", 1500.0, 1500, false},
        {"99,95", 99.95, std::nullopt, true},
        {"123456", 123456.0, 123456, false},
        {"123 456", 123456.0, 123456, false},
        {"1234.5", 1234.5, std::nullopt, true},
        {"abc", std::nullopt, std::nullopt, true},
        {"-5", std::nullopt, std::nullopt, true},
        {"nan", std::nullopt, std::nullopt, true},
        {"1e9", std::nullopt, std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const TypedNumber<double> cost = readCost(QString::fromLatin1(c.text));
        EXPECT_EQ(cost.value, c.cost);
        // An error text and a value exclude each other for costs, so a caller may test either one.
        EXPECT_EQ(cost.error.isEmpty(), c.cost.has_value());
        const TypedNumber<int> odometer = readOdometer(QString::fromLatin1(c.text));
        EXPECT_EQ(odometer.value, c.odometer);
        EXPECT_EQ(!odometer.error.isEmpty(), c.odometerRefused);
    }
}

} // namespace
