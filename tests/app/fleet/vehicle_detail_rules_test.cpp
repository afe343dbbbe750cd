// A vehicle's page without widgets: date lines, the service bar, the record texts and how an
// inspection's stored answers read.
#include "app/fleet/fleet_inspection.h"
#include "app/fleet/fleet_trip.h"
#include "app/fleet/fuel_log.h"
#include "app/fleet/vehicle_detail/vehicle_detail_rules.h"

#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::vehicle_detail;

namespace {

const QTimeZone kJoburg("Africa/Johannesburg");
// The functions under test take the current time as an argument, so no shared clock has to be set.
// At 10:30, today's midnight is already behind.
const QDateTime kNow(QDate(2027, 3, 15), QTime(10, 30), kJoburg);

// Midnight in Johannesburg stands for a date without a time.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), kJoburg);
}

} // namespace

TEST(VehicleDetailDates, TodayIsAlreadyPastAndThirtyDaysAreSoon)
{
    const struct {
        // Both edges are checked to the second. A date equal to now is Soon, so Past means
        // strictly before it; one second short of kSoonSeconds is still Soon, and exactly
        // kSoonSeconds is Plain.
        std::optional<QDateTime> date;
        DateTone tone;
    } cases[] = {
        {std::nullopt, DateTone::None},
        {day(2027, 3, 15), DateTone::Past}, // today reads as its midnight
        {day(2027, 3, 14), DateTone::Past},
        {kNow, DateTone::Soon},
        {day(2027, 3, 25), DateTone::Soon},
        {kNow.addSecs(kSoonSeconds - 1), DateTone::Soon},
        {kNow.addSecs(kSoonSeconds), DateTone::Plain},
        {day(2027, 5, 15), DateTone::Plain},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dateTone(c.date, kNow), c.tone) << (c.date ? c.date->toString(Qt::ISODate).toStdString() : "none");
}

TEST(VehicleDetailDates, WrittenInTheStoredZoneWithoutLeadingZeros)
{
    EXPECT_EQ(dateText(day(2025, 3, 5)), "5/3/2025");
    // Late on 5 March in UTC is already 6 March in Johannesburg; the page shows the stored day.
    EXPECT_EQ(dateText(QDateTime::fromString("2025-03-05T23:30:00+00:00", Qt::ISODate)), "5/3/2025");
    // This instant is 23:00 on 30 December in UTC, so converting it would lose a day. The offset
    // it was stored with keeps it on the 31st.
    EXPECT_EQ(dateText(QDateTime::fromString("2025-12-31T01:00:00+02:00", Qt::ISODate)), "31/12/2025");
}

TEST(VehicleDetailOdoBar, GreenBelowTheLimitRedFromIt)
{
    const struct {
        // The fill is the odometer over the limit, held between 0 and 1: 81000 of 90000 gives 0.9,
        // 15001 of 15000 stays at 1, and -5 of 100 stays at 0. A limit of 0 is reached at once but
        // gives a fill of 0, as there is nothing to divide by.
        int odometer;
        std::optional<int> limit;
        bool shown;
        double fill;
        bool reached;
    } cases[] = {
        {14999, 15000, true, 14999.0 / 15000, false},
        {15000, 15000, true, 1.0, true},
        {15001, 15000, true, 1.0, true},
        {80999, 90000, true, 80999.0 / 90000, false},
        {81000, 90000, true, 0.9, false},
        {100, 0, true, 0.0, true},
        {0, 0, true, 0.0, true},
        {-5, 100, true, 0.0, false},
        {100, std::nullopt, false, 0, false},
    };
    for (const auto &c : cases) {
        const std::optional<OdoBar> bar = odoBar(c.odometer, c.limit);
        ASSERT_EQ(bar.has_value(), c.shown) << c.odometer;
        // A vehicle without a limit has no bar, and the messages below read the limit, so the case
        // must end here.
        if (!bar)
            continue;
        EXPECT_DOUBLE_EQ(bar->fill, c.fill) << c.odometer << " of " << *c.limit;
        EXPECT_EQ(bar->reached, c.reached) << c.odometer << " of " << *c.limit;
    }
}

TEST(VehicleDetailTexts, TripsFuelAndNumbers)
{
    FleetTrip trip;
    trip.startedAt = QDateTime::fromString("2025-03-05T23:30:00Z", Qt::ISODate);
    EXPECT_EQ(tripTitle(trip), "Start → ...");
    EXPECT_EQ(tripLine(trip), "5/3/2025 · ? km");
    trip.startLocation = "Depot";
    trip.endLocation = "Sandton";
    // 12.25 is exact in binary, so it is a true tie between 12.2 and 12.3, and the expected text
    // rounds it up. Formatting that rounds ties to even would give 12.2.
    trip.distanceKm = 12.25;
    trip.purpose = "Delivery";
    EXPECT_EQ(tripTitle(trip), "Depot → Sandton");
    EXPECT_EQ(tripLine(trip), "5/3/2025 · 12.3 km · Delivery");

    FuelLog fill;
    fill.filledAt = QDateTime::fromString("2025-03-05T08:00:00Z", Qt::ISODate);
    fill.litres = 45;
    EXPECT_EQ(fuelTitle(fill), "45.0 L");
    // An unknown cost is written as "R?", while an unknown station is simply left out. Known costs
    // carry two decimals, so 812.5 becomes R812.50.
    EXPECT_EQ(fuelLine(fill), "R? · 5/3/2025");
    fill.totalCost = 812.5;
    fill.stationName = "Engen";
    EXPECT_EQ(fuelLine(fill), "R812.50 · Engen · 5/3/2025");

    // One decimal is written even for whole numbers and zero.
    const std::pair<double, const char *> decimals[] = {{60, "60.0"}, {55.5, "55.5"}, {0.1, "0.1"}, {0, "0.0"}};
    for (const auto &[value, written] : decimals)
        EXPECT_EQ(decimalText(value), written);
}

TEST(VehicleDetailInspections, AnAbsentAnswerIsNotRecordedNeverPassed)
{
    // The row holds all three kinds of answer: true, false and null. Checklist items it does not
    // name at all must read the same as null.
    FleetInspection inspection = FleetInspection::fromRow(QJsonObject{
        {"id", "i1"}, {"company_id", "c"}, {"vehicle_id", "v"}, {"inspection_type", "pre_trip"},
        {"inspected_at", "2025-03-05T06:00:00+00:00"}, {"created_at", "2025-03-05T06:00:00+00:00"},
        {"horn_ok", false}, {"brakes_ok", QJsonValue::Null}, {"tyres_ok", true}, {"overall_pass", QJsonValue::Null}});
    EXPECT_EQ(resultOf(inspection.overallPassStored), CheckResult::NotRecorded);
    EXPECT_EQ(resultText(resultOf(inspection.overallPassStored)), "Not recorded");
    EXPECT_EQ(resultOf(inspection.checklist[0]), CheckResult::Passed);
    EXPECT_EQ(resultOf(inspection.checklist[1]), CheckResult::NotRecorded);
    EXPECT_EQ(resultOf(inspection.checklist[7]), CheckResult::Failed);
    EXPECT_EQ(checklistLabels().at(7), "Horn");
    // Labels and answers are matched by position, as with "Horn" and the failed answer at 7, so
    // both lists must have the same length and order.
    EXPECT_EQ(checklistLabels().size(), FleetInspection::kChecklistSize);

    EXPECT_EQ(inspectionTitle(inspection.inspectionType), "pre trip inspection");
    EXPECT_EQ(inspectionHeading("post_trip"), "POST TRIP INSPECTION");
    // Only a stored false counts as an issue. Here that is the horn alone; the null brakes and the
    // items missing from the row add nothing.
    EXPECT_EQ(inspectionLine(inspection), "5/3/2025 · 1 issue");
    EXPECT_EQ(inspectionSheetLine(inspection), "5/3/2025 · Odometer N/A");
    inspection.odometer = 48250;
    EXPECT_EQ(inspectionSheetLine(inspection), "5/3/2025 · 48250 km");
    // A second false answer brings the count to 2 and the word to its plural.
    inspection.checklist[2] = false;
    EXPECT_EQ(inspectionLine(inspection), "5/3/2025 · 2 issues");
    // This clears all the answers. With none recorded the line says 0 issues, which does not mean
    // that the items passed.
    inspection.checklist = {};
    EXPECT_EQ(inspectionLine(inspection), "5/3/2025 · 0 issues");
    EXPECT_EQ(failedItemsText(1), "1 item failed");
    EXPECT_EQ(failedItemsText(4), "4 items failed");
}
