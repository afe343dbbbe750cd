// Fleet rules without the backend: how rows read, the alerts, the driver reports and the report's CSV.
#include "app/core/clock.h"
#include "app/core/json_field_reader.h"
#include "app/fleet/driver_report.h"
#include "app/fleet/fleet_incident.h"
#include "app/fleet/fleet_inspection.h"
#include "app/fleet/fleet_reading.h"
#include "app/fleet/fleet_summary.h"
#include "app/fleet/fleet_trip.h"
#include "app/fleet/fuel_log.h"
#include "app/fleet/maintenance_record.h"
#include "app/fleet/service_bar.h"
#include "app/fleet/vehicle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Two hours ahead of UTC with no daylight saving, so local and UTC days differ just after midnight
// and the expected times hold all year.
const QTimeZone kJoburg("Africa/Johannesburg");
// Mid-morning on 15 March 2027, local time.
const QDateTime kNow(QDate(2027, 3, 15), QTime(10, 30), kJoburg);

// Parses a literal into an object. Text that does not parse, or is not an object, gives an empty
// object without an error, so a typo in a literal shows up as missing fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The smallest row these tests read as a vehicle. Entries in extra are added, and replace a
// default of the same name: {"registration", "ZZ 9"} takes the place of "CA 1".
QJsonObject vehicleRow(QJsonObject extra = {})
{
    QJsonObject row{{"id", "v1"}, {"company_id", "c1"}, {"registration", "CA 1"}, {"created_at", "2027-01-01T08:00:00+00:00"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Pins the process-wide clock to kNow and its zone to Johannesburg, so "today", "overdue" and bare
// dates give the same result on any machine and day. The destructor resets it for the tests that
// follow.
class FleetRules : public ::testing::Test {
protected:
    FleetRules()
    {
        Clock::setLocalZone(kJoburg);
        Clock::setNow([] { return kNow; });
    }
    ~FleetRules() override { Clock::reset(); }

    // Static, so the captureless lambdas in the table of unreadable rows can call it.
    static Vehicle vehicle(QJsonObject extra) { return Vehicle::fromRow(vehicleRow(std::move(extra))); }
    static QDateTime daysFromNow(int days) { return kNow.addDays(days); }
    // A bare ISO day counted from today: day(14) is "2027-03-29". With no time in it, it reads as
    // local midnight, ten and a half hours before the time of kNow.
    static QString day(int days) { return kNow.date().addDays(days).toString(Qt::ISODate); }
};

// Two ways of reading a whole number: the truncating one accepts any JSON number, the strict one
// refuses a fraction. A text of digits is refused rather than converted.
TEST(JsonFieldReaderIntegers, TheTruncatingReadTakesFractionsTheStrictOneRefuses)
{
    const JsonFieldReader in(json(R"({"a": 1234.9, "b": -5.7, "c": 1e12, "d": "12", "e": null})"));
    EXPECT_EQ(in.truncatedInteger("a", 0), 1234);
    // Truncation goes towards zero; rounding down would give -6.
    EXPECT_EQ(in.truncatedInteger("b", 0), -5);
    // A number too large for an int stops at the largest int instead of overflowing.
    EXPECT_EQ(in.truncatedInteger("c", 0), std::numeric_limits<int>::max());
    // Null takes the fallback, so it is not treated as a wrong type.
    EXPECT_EQ(in.truncatedInteger("e", 7), 7);
    EXPECT_THROW(in.truncatedInteger("d", 0), JsonTypeError);
    EXPECT_THROW(in.integer("a", 0), JsonTypeError);
}

TEST(FleetNumberTexts, ValuesReadAsTextTakeTheirShortestForm)
{
    const struct {
        QJsonValue value;
        std::optional<QString> text;
    } cases[] = {{120400.0, "120400"}, {2.5, "2.5"}, {-0.1, "-0.1"}, {1e20, "1e+20"}, {true, "true"},
                 {"CA 1", "CA 1"},     {QJsonValue::Null, std::nullopt}, {QJsonValue::Undefined, std::nullopt}};
    // Whole numbers lose their decimal point, 1e20 goes to exponent form, and null and undefined
    // both give no text at all, which differs from an empty one.
    for (const auto &c : cases)
        EXPECT_EQ(FleetReading::textForm(c.value), c.text) << c.text.value_or("none").toStdString();
    // A registration stored as a number still names the vehicle in an embed.
    const QJsonObject row{{"vehicles", QJsonObject{{"registration", 4521.0}}}};
    EXPECT_EQ(FleetReading::embeddedText(row, "vehicles", "registration"), "4521");
    // A number is not taken for a date even when its digits look like one.
    EXPECT_EQ(FleetReading::lenientDate(QJsonValue(20250301.0)), std::nullopt);
}

TEST_F(FleetRules, AVehicleRowReadsWithItsDefaultsAndLenientDates)
{
    // Just the four base columns: status and odometer fall back to defaults, while an unknown
    // driver stays unset.
    const Vehicle bare = vehicle({});
    EXPECT_EQ(bare.status, "active");
    EXPECT_EQ(bare.odometer, 0);
    EXPECT_EQ(bare.assignedDriverName, std::nullopt);

    const Vehicle full = vehicle(json(R"({"odometer": 120400.8, "license_expiry": "abc", "insurance_expiry": "2027-04-01",
        "next_service_due": "2027-04-02T09:00:00", "year": 2019.5, "tank_capacity_litres": 80,
        "team_members": {"full_name": "Thabo"}, "metadata": {"driver": "Sipho"}})"));
    // Fractions are cut off, not rounded: 120400.8 reads as 120400 and 2019.5 as 2019.
    EXPECT_EQ(full.odometer, 120400);
    EXPECT_EQ(full.year, 2019);
    EXPECT_EQ(full.licenseExpiry, std::nullopt) << "a text that is no date reads as none";
    EXPECT_EQ(full.insuranceExpiry, QDateTime(QDate(2027, 4, 1), QTime(0, 0), kJoburg)) << "a bare day is local midnight";
    EXPECT_EQ(full.nextServiceDue, QDateTime(QDate(2027, 4, 2), QTime(9, 0), kJoburg));
    // The embedded member gives the name although the metadata names another driver; the metadata
    // itself is kept untouched.
    EXPECT_EQ(full.assignedDriverName, "Thabo");
    EXPECT_EQ(full.metadata->value("driver").toString(), "Sipho");

    // An embed that is null, a list, or an object without a name leaves the driver unset and does
    // not fail the row.
    for (const char *embed : {R"({"team_members": null})", R"({"team_members": [{"full_name": "X"}]})",
                              R"({"team_members": {"full_name": null}})"})
        EXPECT_EQ(vehicle(json(embed)).assignedDriverName, std::nullopt) << embed;
    EXPECT_EQ(vehicle(json(R"({"metadata": [1]})")).metadata, std::nullopt);
}

// Required fields and wrong types are not forgiven: the read throws and gives no half-filled
// object. This is the counterpart of the lenient dates, where an unreadable expiry only reads as
// none.
TEST_F(FleetRules, ARowThatCannotBeReadFailsWhole)
{
    const struct {
        const char *name;
        // Kept as a function so that the read runs inside EXPECT_THROW, not while the table is
        // being built.
        std::function<void()> read;
    } cases[] = {
        {"vehicle without created_at", [] { Vehicle::fromRow(json(R"({"id":"v","company_id":"c","registration":"R"})")); }},
        {"text odometer", [] { vehicle(json(R"({"odometer": "12"})")); }},
        {"numeric make", [] { vehicle(json(R"({"make": 5})")); }},
        {"fill without litres", [] {
             FuelLog::fromRow(json(R"({"id":"f","company_id":"c","vehicle_id":"v","filled_at":"2027-03-01T10:00:00Z",
                                      "litres":null,"created_at":"2027-03-01T10:00:00Z"})"));
         }},
        {"trip with a bad start", [] {
             FleetTrip::fromRow(json(R"({"id":"t","company_id":"c","vehicle_id":"v","started_at":"soon",
                                        "created_at":"2027-03-01T10:00:00Z"})"));
         }},
        {"inspection flag as text", [] {
             FleetInspection::fromRow(json(R"({"id":"i","company_id":"c","vehicle_id":"v","inspected_at":"2027-03-01T10:00:00Z",
                                              "brakes_ok":"yes","created_at":"2027-03-01T10:00:00Z"})"));
         }},
    };
    // The name goes into the failure message, since the cases share one assertion.
    for (const auto &c : cases)
        EXPECT_THROW(c.read(), JsonTypeError) << c.name;
}

TEST_F(FleetRules, HistoryRowsReadTheirDefaults)
{
    const FleetTrip trip = FleetTrip::fromRow(json(R"({"id":"t","company_id":"c","vehicle_id":"v",
        "started_at":"2027-03-01T10:00:00Z","ended_at":"later","start_odometer":950.7,
        "created_at":"2027-03-01T10:00:00Z","vehicles":{"registration":"CA 1"}})"));
    // With no status in the row and an end that is no date, the trip still counts as active. The
    // same bad text under started_at would fail the row.
    EXPECT_TRUE(trip.isActive());
    EXPECT_EQ(trip.endedAt, std::nullopt);
    EXPECT_EQ(trip.startOdometer, 950);
    EXPECT_EQ(trip.vehicleRegistration, "CA 1");

    const MaintenanceRecord record = MaintenanceRecord::fromRow(json(R"({"id":"m","company_id":"c","vehicle_id":"v",
        "scheduled_date":"2027-03-15","created_at":"2027-03-01T10:00:00Z"})"));
    EXPECT_EQ(record.maintenanceType, "service");
    EXPECT_EQ(record.status, "scheduled");
    EXPECT_EQ(record.cost, 0.0);
    // The day reads as midnight, and kNow is 10:30 on that day, so the moment has already passed.
    EXPECT_TRUE(record.isOverdue()) << "scheduled today is overdue from midnight";
    // Works on a copy with just the status changed, so the date is the same and the status alone
    // must end the overdue state.
    MaintenanceRecord done = record;
    done.status = "completed";
    EXPECT_FALSE(done.isOverdue());

    const FleetIncident incident = FleetIncident::fromRow(json(R"({"id":"i","company_id":"c","vehicle_id":"v",
        "occurred_at":"2027-03-01T10:00:00Z","photos":"a.jpg","created_at":"2027-03-01T10:00:00Z"})"));
    EXPECT_EQ(incident.incidentType, "accident");
    // A photos value that is a text instead of a list reads as no photos, and the incident is
    // still read.
    EXPECT_TRUE(incident.photos.isEmpty());
}

TEST_F(FleetRules, AnUnansweredCheckStaysApartFromAPassedOne)
{
    // Left without its closing brace, so each row below can add its own fields before closing it.
    const char *base = R"({"id":"i","company_id":"c","vehicle_id":"v","inspected_at":"2027-03-01T10:00:00Z",
                           "created_at":"2027-03-01T10:00:00Z")";
    const FleetInspection blank = FleetInspection::fromRow(json((std::string(base) + "}").c_str()));
    // Unanswered checks are not failures, and the missing overall verdict stays unset instead of
    // becoming a pass or a fail.
    EXPECT_EQ(blank.failCount(), 0);
    EXPECT_EQ(blank.overallPassStored, std::nullopt);
    EXPECT_EQ(blank.inspectionType, "pre_trip");

    const FleetInspection failed = FleetInspection::fromRow(
        json((std::string(base) + R"(,"brakes_ok":false,"horn_ok":false,"tyres_ok":true,"overall_pass":false})").c_str()));
    // Counts the explicit false answers, brakes_ok and horn_ok. The passed check and the
    // unanswered ones add nothing.
    EXPECT_EQ(failed.failCount(), 2);
    EXPECT_EQ(failed.checklist[1], false);
    EXPECT_EQ(failed.checklist[0], true);
    // Each checklist entry has three states: true, false and not answered. Folding the last into
    // either of the others would lose what the driver left out.
    EXPECT_EQ(failed.checklist[2], std::nullopt);
    EXPECT_EQ(failed.overallPassStored, false);
}

TEST_F(FleetRules, AVehicleWritesBackOnlyWhatItHolds)
{
    Vehicle v = vehicle(json(R"({"make": "", "model": "Hilux", "license_expiry": "2025-03-01", "metadata": {"driver": "T"},
        "team_members": {"full_name": "Thabo"}})"));
    // The row made for writing has no id, created_at or embedded team_members. A field that was
    // never set is absent, not null, so writing the row does not touch that column.
    const QJsonObject row = v.toRow();
    EXPECT_FALSE(row.contains("vin"));
    EXPECT_FALSE(row.contains("id"));
    EXPECT_FALSE(row.contains("created_at"));
    // The date goes back as a bare day, as it came, without a time or zone.
    EXPECT_EQ(row.value("license_expiry").toString(), "2025-03-01");
    // Defaults filled in while reading are written too: the source row had neither a status nor an
    // odometer.
    EXPECT_EQ(row.value("status").toString(), "active");
    EXPECT_EQ(row.value("odometer").toInt(), 0);
    EXPECT_EQ(row.value("metadata").toObject().value("driver").toString(), "T");
    EXPECT_EQ(QStringList(row.keys()).contains("team_members"), false);
    // An empty make leaves no extra space in the name.
    EXPECT_EQ(v.displayName(), QStringLiteral("CA 1 — Hilux"));
}

// This yes-or-no check differs from the alert list tested further down: it starts at the service
// limit itself, so 149999 of 150000 gives nothing here, while the list already warns from 90 per
// cent. It takes no time argument, so its dates rest on the pinned clock.
TEST_F(FleetRules, HasAlertAtTheServiceLimitOrWithinThirtyDays)
{
    EXPECT_TRUE(vehicle(json(R"({"odometer": 150000, "service_odo_limit": 150000})")).hasAlert());
    EXPECT_FALSE(vehicle(json(R"({"odometer": 149999, "service_odo_limit": 150000})")).hasAlert());
    EXPECT_TRUE(vehicle({{"license_expiry", day(-400)}}).hasAlert()) << "past dates count";
    EXPECT_TRUE(vehicle({{"insurance_expiry", day(29)}}).hasAlert());
    EXPECT_FALSE(vehicle({{"next_service_due", day(31)}}).hasAlert());
}

// Walks one date over both edges. Day 30 is midnight on 14 April, within 30 days of kNow at 10:30
// on 15 March; day 31 is past it. Day 0 is midnight today, already gone, so it is overdue.
TEST_F(FleetRules, DateAlertsFallDueThirtyDaysAheadAndAreOverdueFromTheirDay)
{
    const struct {
        int days;
        bool alert;
        bool overdue;
    } cases[] = {{-7, true, true}, {0, true, true}, {29, true, false}, {30, true, false}, {31, false, false}};
    // Each case uses a vehicle with a single date and no service limit, so at most one alert can
    // come back.
    for (const auto &c : cases) {
        const QList<FleetAlert> alerts =
            FleetSummaryRules::vehicleAlerts({vehicle({{"license_expiry", day(c.days)}})}, kNow);
        ASSERT_EQ(alerts.size(), c.alert ? 1 : 0) << c.days;
        if (!c.alert)
            continue;
        EXPECT_EQ(alerts[0].type(), "license_expiry");
        EXPECT_EQ(alerts[0].date, day(c.days));
        EXPECT_EQ(alerts[0].overdue, c.overdue) << c.days;
        // The alert carries the vehicle's odometer, here the default 0 because the row gave none.
        EXPECT_EQ(alerts[0].odometer, 0);
    }
}

// The threshold is 90 per cent of the limit, rounded to a whole kilometre: a limit of 15 gives
// 13.5, rounded to 14, so 13 stays quiet and 14 warns. The alert turns overdue at the full limit.
TEST_F(FleetRules, TheOdometerAlertStartsAtNinetyPerCent)
{
    const struct {
        int odometer;
        int limit;
        std::optional<bool> overdue; // none: no alert
        // An odometer alert has no day to show, so its date field carries the reading and the
        // limit as text.
        const char *date;
    } cases[] = {{89999, 100000, std::nullopt, ""},
                 {90000, 100000, false, "90000 / 100000 km"},
                 {100000, 100000, true, "100000 / 100000 km"},
                 {13, 15, std::nullopt, ""},
                 {14, 15, false, "14 / 15 km"}};
    for (const auto &c : cases) {
        const QList<FleetAlert> alerts = FleetSummaryRules::vehicleAlerts(
            {vehicle({{"odometer", c.odometer}, {"service_odo_limit", c.limit}})}, kNow);
        // The optional does double duty: being set means an alert is expected, and its value says
        // whether that alert is overdue.
        ASSERT_EQ(alerts.size(), c.overdue ? 1 : 0) << c.odometer;
        if (c.overdue) {
            EXPECT_EQ(alerts[0].kind, FleetAlertKind::ServiceOdo);
            EXPECT_EQ(alerts[0].date, c.date);
            EXPECT_EQ(alerts[0].overdue, *c.overdue);
        }
    }
    EXPECT_EQ(FleetSummaryRules::odometerThreshold(15), 14) << "13.5 rounds up";
    EXPECT_EQ(FleetSummaryRules::odometerThreshold(5), 5) << "4.5 rounds up";
    EXPECT_EQ(FleetSummaryRules::odometerThreshold(-15), -14) << "halves away from zero";
}

// The list follows the order of the vehicles passed in, so ZZ 9 stays ahead of AB 1. Within ZZ 9
// the licence alert precedes the service one.
TEST_F(FleetRules, AlertsComeVehicleByVehicleWithTheirDescription)
{
    const QList<FleetAlert> alerts = FleetSummaryRules::vehicleAlerts(
        {vehicle({{"registration", "ZZ 9"}, {"model", "Corolla"}, {"next_service_due", day(3)}, {"license_expiry", day(-1)}}),
         vehicle({{"registration", "AB 1"}, {"make", ""}, {"model", "Corolla"}, {"insurance_expiry", day(2)}})},
        kNow);
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts[0].type(), "license_expiry");
    EXPECT_EQ(alerts[1].type(), "service_due");
    // A make that is missing is left out, while an empty one is still joined with a space, which
    // gives " Corolla" below.
    EXPECT_EQ(alerts[0].vehicleDesc, "Corolla");
    EXPECT_EQ(alerts[2].vehicle, "AB 1");
    EXPECT_EQ(alerts[2].vehicleDesc, " Corolla") << "an empty make still counts";
}

TEST_F(FleetRules, ABookingGivesWayOnlyToAServiceDateAlertForAService)
{
    // Raises two alerts of its own: the service date in 10 days, and the odometer, as 95 is past
    // 90 per cent of 100.
    const Vehicle dueSoon = vehicle({{"id", "v1"}, {"next_service_due", day(10)}, {"odometer", 95}, {"service_odo_limit", 100}});
    // Builds a booking whose id holds its type, so the assertions can tell which bookings got
    // through.
    const auto booking = [](const char *vehicleId, const char *type, const QString &date) {
        return QJsonObject{{"id", QString("m-") + type},
                           {"vehicle_id", vehicleId},
                           {"maintenance_type", type},
                           {"description", QJsonValue::Null},
                           {"scheduled_date", date},
                           {"status", "booking"},
                           {"vehicles", QJsonObject{{"registration", "CA 1"}, {"make", ""}, {"model", "Corolla"}}}};
    };
    QList<FleetAlert> alerts = FleetSummaryRules::vehicleAlerts({dueSoon}, kNow);
    ASSERT_EQ(alerts.size(), 2);
    const QJsonArray rows{booking("v1", "service", day(5)), booking("v1", "oil_change", day(5)),
                          booking("v1", "tyre_change", day(-3)), booking("v2", "service", day(1)),
                          booking("v2", "service", "someday")};
    // Appends to the list it is given and reads the alerts already there, so the vehicle alerts
    // have to be made first. Of the five bookings two are added: the service and oil change of v1
    // give way to its service date alert, and "someday" is no date. The tyre change of v1 and the
    // dated service of v2 remain.
    FleetSummaryRules::appendBookingAlerts(alerts, rows, kNow);
    ASSERT_EQ(alerts.size(), 4);
    EXPECT_EQ(alerts[2].maintenanceId, "m-tyre_change");
    EXPECT_TRUE(alerts[2].overdue);
    EXPECT_EQ(alerts[2].vehicleDesc, "Corolla") << "a booking leaves out the empty make";
    // A booking has no reading, so the odometer is unset, unlike the 0 that a vehicle's own alert
    // can carry.
    EXPECT_EQ(alerts[2].odometer, std::nullopt);
    // The null description reads as an empty text.
    EXPECT_EQ(alerts[2].maintenanceDesc, "");
    EXPECT_EQ(alerts[3].vehicleId, "v2") << "the odometer alert of v1 suppresses nothing else";
    EXPECT_FALSE(alerts[3].overdue);
    // Bookings are looked for 14 days ahead, shorter than the 30 days for vehicle dates; from 15
    // March that is 29 March.
    EXPECT_EQ(FleetSummaryRules::bookingHorizon(kNow), day(14));
}

TEST_F(FleetRules, TheMonthStartsAtLocalMidnightOfTheFirst)
{
    EXPECT_EQ(FleetSummaryRules::monthStart(kNow), QDateTime(QDate(2027, 3, 1), QTime(0, 0), kJoburg));
    // The moment is turned into local time before its month is taken. Staying in UTC would give 1
    // February.
    EXPECT_EQ(FleetSummaryRules::monthStart(QDateTime(QDate(2027, 2, 28), QTime(23, 30), QTimeZone(0))),
              QDateTime(QDate(2027, 3, 1), QTime(0, 0), kJoburg))
        << "01:30 on 1 March in Johannesburg";
}

// Rows are added to the summary one at a time, so when the text cost in f3 throws, f1 and f2 are
// already in it and f4 is never reached. A caller that catches the error can still show what was
// read.
TEST_F(FleetRules, ABadFuelRowEndsTheListAndKeepsWhatCameBefore)
{
    FleetDashboardSummary summary;
    const QJsonArray rows{QJsonObject{{"id", "f1"}, {"vehicle_id", "v"}, {"filled_at", "2027-03-02T10:00:00Z"},
                                      {"litres", QJsonValue::Null}, {"total_cost", 100.5},
                                      {"vehicles", QJsonObject{{"registration", "CA 1"}}}},
                          QJsonObject{{"id", "f2"}, {"vehicle_id", "v"}, {"filled_at", "x"}, {"total_cost", QJsonValue::Null}},
                          QJsonObject{{"id", "f3"}, {"vehicle_id", "v"}, {"total_cost", "lots"}},
                          QJsonObject{{"id", "f4"}, {"vehicle_id", "v"}, {"total_cost", 5}}};
    EXPECT_THROW(FleetSummaryRules::readRecentFuel(summary, rows), JsonTypeError);
    ASSERT_EQ(summary.recentFuelLogs.size(), 2);
    // The null cost of f2 adds 0, so the total is the 100.5 of f1.
    EXPECT_EQ(summary.allTimeFuelTotal, 100.5);
    EXPECT_EQ(summary.recentFuelLogs[0].vehicleRegistration, "CA 1");
    // Missing litres read as 0 here, while a full fuel log without litres fails to read.
    EXPECT_EQ(summary.recentFuelLogs[0].litres, 0.0);
    // The date is kept as the text it came as, so an unreadable one does not stop the row.
    EXPECT_EQ(summary.recentFuelLogs[1].filledAt, "x");
}

// The edges for a limit of 15000 are 12750, which is 85 per cent, and 15000 itself. The ratio is
// held between 0 and 1, so 16000 fills the bar without running over and a negative reading leaves
// it empty.
TEST(ServiceBarLevels, OrangeFromEightyFivePerCentRedFromTheLimit)
{
    using Level = ServiceBar::Level;
    const struct {
        int odometer;
        Level level;
        bool bold;
        double ratio;
    } cases[] = {{12749, Level::Fine, false, 12749.0 / 15000}, {12750, Level::Near, true, 0.85},
                 {15000, Level::Due, true, 1.0}, {16000, Level::Due, true, 1.0}, {-10, Level::Fine, false, 0.0}};
    for (const auto &c : cases) {
        const std::optional<ServiceBar> bar = ServiceBar::of(c.odometer, 15000);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->level, c.level) << c.odometer;
        EXPECT_EQ(bar->bold, c.bold) << c.odometer;
        EXPECT_DOUBLE_EQ(bar->ratio, c.ratio) << c.odometer;
    }
    // No limit, or a limit of 0, gives no bar, as there is nothing to measure against.
    EXPECT_FALSE(ServiceBar::of(100, 0));
    EXPECT_FALSE(ServiceBar::of(100, std::nullopt));
}

// Builds a trip row with the columns that vary between the cases. Fuel is fixed at 1.5 litres, so
// a driver's fuel total shows how many trips were added up.
QJsonObject trip(QJsonValue driverId, QJsonValue name, QJsonValue member, QJsonValue distance, const char *status,
                 const char *startedAt)
{
    return QJsonObject{{"driver_id", driverId}, {"driver_name", name},  {"team_members", member},
                       {"distance_km", distance}, {"fuel_used_litres", 1.5}, {"started_at", startedAt},
                       {"status", status}};
}

// Trips are gathered by driver_id, and those without one share a single row. Within each driver
// the newest trip stands first in the input, and it gives the name: "Sam", not "Samuel".
TEST(TripSummary, OneRowPerDriverNamedByTheNewestTripSortedByLowerCaseName)
{
    const QJsonArray rows{
        trip("m", "Sam", QJsonValue::Null, 10.0, "in_progress", "2027-03-05T08:00:00Z"),
        trip("m", "Samuel", QJsonValue::Null, QJsonValue::Null, "completed", "2027-03-01T08:00:00Z"),
        trip(QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, 3.0, "completed", "2027-03-04T08:00:00Z"),
        trip(QJsonValue::Null, "Late name", QJsonValue::Null, 4.0, "completed", "2027-03-03T08:00:00Z"),
        trip("b", "x", QJsonObject{{"full_name", "bob"}, {"companion_ref", "ABCD2345"}}, 1.0, "completed", "2027-03-02T08:00:00Z"),
        trip("a", "Alice", QJsonValue::Null, 1.0, "completed", "2027-03-02T08:00:00Z"),
    };
    const QList<TripSummaryRow> summary = DriverReports::summarizeTrips(rows);
    QStringList names;
    for (const TripSummaryRow &row : summary)
        names << row.driverName;
    // Sorting by character code would put "bob" after "Unknown"; comparing in lower case puts it
    // second. The member's full_name wins over the driver_name "x" on the same trip.
    EXPECT_EQ(names, QStringList({"Alice", "bob", "Sam", "Unknown"}));
    const TripSummaryRow &sam = summary[2];
    EXPECT_EQ(sam.driverId, "m");
    EXPECT_EQ(sam.tripCount, 2);
    EXPECT_EQ(sam.totalDistanceKm, 10.0) << "a missing distance adds 0";
    // Two trips at 1.5 litres each; the trip without a distance still adds its fuel and counts as
    // a trip.
    EXPECT_EQ(sam.totalFuelLitres, 3.0);
    EXPECT_EQ(sam.activeTrips, 1);
    EXPECT_EQ(sam.lastTripAt, "2027-03-05T08:00:00Z");
    EXPECT_EQ(summary[1].companionRef, "ABCD2345");
    EXPECT_EQ(summary[3].driverId, "unassigned");
    // Both trips without a driver land here, and the later-listed "Late name" does not replace
    // "Unknown".
    EXPECT_EQ(summary[3].tripCount, 2);

    // A list in place of the embedded member is an error here, while the vehicle reader takes the
    // same shape as no driver.
    const QJsonArray listed{trip("m", "Sam", QJsonArray(), 1.0, "completed", "2027-03-05T08:00:00Z")};
    EXPECT_THROW(DriverReports::summarizeTrips(listed), JsonTypeError);
}

// Adds nothing to the fixture; it gives the report tests their own suite name along with the
// pinned clock and the vehicle helper.
class ServiceReport : public FleetRules {};

// The driver's name is the first usable text among the embedded member and the metadata. A blank
// full_name is passed over and names are trimmed, so vehicle 1 with " Thabo " joins vehicles 3 and
// 5. Vehicle 2 has no name anywhere and becomes "Unassigned".
TEST_F(ServiceReport, VehiclesGroupUnderTheirDriverLatestServiceFirst)
{
    const QList<Vehicle> vehicles{
        vehicle({{"id", "1"}, {"team_members", QJsonObject{{"full_name", "  "}}}, {"metadata", QJsonObject{{"driver", " Thabo "}}},
                 {"last_service_date", "2024-01-10"}}),
        vehicle({{"id", "2"}, {"team_members", QJsonObject{{"full_name", "  "}}}}),
        vehicle({{"id", "3"}, {"team_members", QJsonObject{{"full_name", "Thabo"}}}}),
        vehicle({{"id", "4"}, {"metadata", QJsonObject{{"driver_name", ""}, {"driver_id", "m-7"}}}}),
        vehicle({{"id", "5"}, {"team_members", QJsonObject{{"full_name", "Thabo"}}}, {"last_service_date", "2024-06-02"}}),
    };
    const DriverServiceReport report = DriverReports::serviceDatesByDriver(vehicles);
    // Groups stand in the order in which their driver first appears; sorting for display is a
    // separate step.
    ASSERT_EQ(report.size(), 3);
    EXPECT_EQ(report[0].driverName, "Thabo");
    EXPECT_EQ(report[1].driverName, "Unassigned");
    EXPECT_EQ(report[2].driverName, "m-7") << "a bare id under driver_id becomes the name";
    QStringList order;
    for (const ServiceReportRow &row : report[0].rows)
        order << row.id + ":" + row.lastServiceDate.value_or("-");
    // The newest service date leads, and the vehicle without one comes last.
    EXPECT_EQ(order, QStringList({"5:2024-06-02", "1:2024-01-10", "3:-"}));
}

// Capitals come before small letters by character code, so "andile" follows "Zanele", unlike the
// trip summary, which ignores case. "Unassigned" is moved to the end, although its code would put
// it before "Zanele".
TEST_F(ServiceReport, GroupsShowByCharacterCodeWithUnassignedLast)
{
    DriverServiceReport report;
    for (const char *name : {"Unassigned", "Zanele", "andile", "Bongani"})
        report.append(DriverServiceGroup{name, {}});
    QStringList names;
    for (const DriverServiceGroup &group : DriverReports::inDisplayOrder(report))
        names << group.driverName;
    EXPECT_EQ(names, QStringList({"Bongani", "Zanele", "andile", "Unassigned"}));
}

// Covers what a field needs to survive a spreadsheet: a leading equals sign gets an apostrophe so
// it stays text, commas, quotes and line breaks bring quoting, and inner quotes are doubled.
// Missing values become empty fields, while an odometer of 0 is written as 0.
TEST_F(ServiceReport, TheCsvKeepsItsHeaderAndGuardsEveryText)
{
    ServiceReportRow hilux{"1", "CA 123-456", "Toyota", "Hilux", "bakkie", "2025-03-05", 120400};
    ServiceReportRow odd{"2", "=SUM(A1)", "Mercedes, Benz", "Sprinter \"LWB\"", std::nullopt, std::nullopt, 0};
    ServiceReportRow accented{"3", "GP 1", QStringLiteral("Citro\u00ebn"), "line\r\nbreak", std::nullopt, std::nullopt, 7};
    // Passed with "Unassigned" first on purpose: the CSV puts it last, in display order.
    const DriverServiceReport report{{"Unassigned", {accented}}, {"Thabo", {hilux, odd}}};
    const QByteArray bytes = DriverReports::csv(report);
    // Records end in a bare line feed, while the CRLF inside the quoted model is kept as it was.
    EXPECT_EQ(QString::fromUtf8(bytes),
              QStringLiteral("Driver,Registration,Make,Model,Type,LastServiceDate,Odometer\n"
                             "Thabo,CA 123-456,Toyota,Hilux,bakkie,2025-03-05,120400\n"
                             "Thabo,'=SUM(A1),\"Mercedes, Benz\",\"Sprinter \"\"LWB\"\"\",,,0\n"
                             "Unassigned,GP 1,Citro\u00ebn,\"line\r\nbreak\",,,7\n"));
    // The name carries the day and the time to the minute with leading zeros, so 14:07 becomes
    // 1407 and file names sort by time.
    EXPECT_EQ(DriverReports::csvFileName(QDateTime(QDate(2025, 3, 5), QTime(14, 7), kJoburg)),
              "fleet_report_by_driver_20250305_1407.csv");
}

} // namespace
