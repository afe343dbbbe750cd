// The live map's reading of presence rows and the trip summary's texts.
#include "app/core/clock.h"
#include "app/fleet/companion_trips/companion_trip_labels.h"
#include "app/fleet/live_map/live_map_data.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Checks the live map and trip label rules on values built in memory, with no backend. JSON
// literals stand for the fetched rows and pass through here into live_map, whose assembled members
// then feed the marker and vehicle texts, while the label functions are called directly. A literal
// that does not parse turns into an empty array rather than an error, so a typo shows up as
// missing rows. Just the last test touches shared state, the clock's zone, and it puts that back.
QJsonArray rowsOf(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

TEST(LiveMapRows, PositionsAreNumbersOrDecimalTextsInRangeAndNothingElse)
{
    // Both coordinates must be usable or there is no position at all. Spaces around a number are
    // accepted, a decimal comma is not, and 91 and -180.01 lie just outside the ranges of 90 and
    // 180 degrees. Zero for both is a real position and must not be taken as missing.
    const struct {
        const char *row;
        std::optional<GeoPoint> position;
    } cases[] = {
        {R"({"lat": -26.2041, "lng": 28.0473})", GeoPoint{-26.2041, 28.0473}},
        {R"({"lat": "-26.2041", "lng": " 28.0473 "})", GeoPoint{-26.2041, 28.0473}},
        {R"({"lat": "abc", "lng": 28.0473})", std::nullopt},
        {R"({"lat": null, "lng": 28.0473})", std::nullopt},
        {R"({"lng": 28.0473})", std::nullopt},
        {R"({"lat": 91, "lng": 28.0473})", std::nullopt},
        {R"({"lat": -26.2, "lng": -180.01})", std::nullopt},
        {R"({"lat": "1e999", "lng": 0})", std::nullopt},
        {R"({"lat": "-26,2041", "lng": 28})", std::nullopt},
        {R"({"lat": true, "lng": 28})", std::nullopt},
        {R"({"lat": 0, "lng": 0})", GeoPoint{0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(live_map::positionOf(QJsonDocument::fromJson(c.row).object()), c.position) << c.row;
}

TEST(LiveMapRows, MembersTakeTheirNameAndTheLaterVehicleOfTheirDriver)
{
    // The first member has two vehicles and the later row wins. The second has an unreadable
    // latitude and no member row, and still has to appear in the list.
    const LiveMapData data = live_map::assemble(
        rowsOf(R"([{"member_id": "m1", "lat": "-26.2041", "lng": 28.0473, "team_members": {"full_name": "Thabo Nkosi"}},
                   {"member_id": "m2", "lat": "abc", "lng": 28, "team_members": null},
                   {"member_id": "m3", "lat": -26.1, "lng": 28.1, "team_members": {"full_name": "Naledi"}}])"),
        rowsOf(R"([{"id": "v1", "registration": "CA 1", "make": "Isuzu", "assigned_driver_id": "m1"},
                   {"id": "v2", "registration": "CA 2", "make": "", "model": "Hilux", "assigned_driver_id": "m1"},
                   {"id": "v3", "registration": "GP 3", "assigned_driver_id": "m9"},
                   {"id": "v4", "registration": "ND 4", "assigned_driver_id": ""}])"));
    ASSERT_EQ(data.members.size(), 3);
    // The two are m1, counted once despite two vehicles, and m9, who has no presence row. The
    // empty driver id on the last vehicle does not count.
    EXPECT_EQ(data.driversWithVehicle, 2) << "drivers with a vehicle, on duty or not";
    const OnDutyMember &thabo = data.members[0];
    EXPECT_EQ(thabo.registration, "CA 2");
    // The empty make leaves no gap in the line.
    EXPECT_EQ(live_map::vehicleLine(thabo), "CA 2 \u2022 Hilux");
    EXPECT_EQ(live_map::markerLabel(thabo), "CA 2");
    const OnDutyMember &unknown = data.members[1];
    EXPECT_EQ(unknown.name, "Unknown");
    EXPECT_FALSE(unknown.position);
    const OnDutyMember &naledi = data.members[2];
    // Without a vehicle the marker falls back to the member's name and the vehicle line is empty.
    EXPECT_EQ(live_map::markerLabel(naledi), "Naledi");
    EXPECT_EQ(live_map::vehicleLine(naledi), "");
}

TEST(LiveMapRows, TheCameraStartsAtTheFirstLocatedMemberElseTheOwnPositionElseTheCountry)
{
    OnDutyMember located{"m1", "A", GeoPoint{-33.9, 18.4}, {}, {}, {}};
    OnDutyMember second{"m2", "B", GeoPoint{-26.2, 28.0}, {}, {}, {}};
    OnDutyMember lost{"m3", "C", std::nullopt, {}, {}, {}};
    const GeoPoint own{-29.85, 31.02};
    // In the first case the member without a position is skipped, the second located one is
    // ignored, and so is the own position. The closer view of 11 applies only when a member is
    // located; the own position and the fixed centre both use 5.
    const struct {
        const char *name;
        QList<OnDutyMember> members;
        std::optional<GeoPoint> own;
        MapCamera camera;
    } cases[] = {
        {"first located", {lost, located, second}, own, {GeoPoint{-33.9, 18.4}, 11}},
        {"nobody located, own position", {lost}, own, {own, 5}},
        {"nobody located, no own position", {lost}, std::nullopt, {GeoPoint{-30.5595, 22.9375}, 5}},
        {"nobody on duty", {}, std::nullopt, {GeoPoint{-30.5595, 22.9375}, 5}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(live_map::startCamera(c.members, c.own), c.camera) << c.name;
}

TEST(CompanionTripLabels, BannerRoundsTheKilometresAndCardsReadAsShown)
{
    TripSummaryRow a;
    a.tripCount = 1;
    a.totalDistanceKm = 12.25;
    TripSummaryRow b;
    b.tripCount = 2;
    b.totalDistanceKm = 0.25;
    // The sum is rounded once: 12.25 + 0.25 is 12.5 and shows as 13, whereas rounding each row
    // first would give 12. With 0.15 the sum is 12.4 and shows as 12.
    EXPECT_EQ(companion_trip_labels::banner({a, b}), (companion_trip_labels::BannerFigures{"2", "3", "13"}));
    b.totalDistanceKm = 0.15;
    EXPECT_EQ(companion_trip_labels::banner({a, b}).kilometres, "12");
    EXPECT_EQ(companion_trip_labels::banner({}), (companion_trip_labels::BannerFigures{"0", "0", "0"}));

    EXPECT_EQ(companion_trip_labels::tripsText(1), "1 trips");
    EXPECT_EQ(companion_trip_labels::distanceText(12.345), "12.3 km");
    // Zero fuel gives no text at all. 40.25 becoming 40.3 shows that a half rounds up rather than
    // to the even digit.
    EXPECT_EQ(companion_trip_labels::fuelText(0), "");
    EXPECT_EQ(companion_trip_labels::fuelText(40.25), "40.3 L");
    EXPECT_EQ(companion_trip_labels::codeText(""), "");
    EXPECT_EQ(companion_trip_labels::codeText("AB12CD34"), "Code: AB12CD34");
    EXPECT_EQ(companion_trip_labels::initial("naledi"), "N");
    EXPECT_EQ(companion_trip_labels::initial(""), "?");
}

TEST(CompanionTripLabels, LastTripIsTheLocalDayOrTheTextAsStored)
{
    // The zone must be set first: 22:30 UTC on the 4th is 00:30 on the 5th at +02:00, so the label
    // names the next day.
    Clock::setLocalZone(QTimeZone("Africa/Johannesburg"));
    EXPECT_EQ(companion_trip_labels::lastTripText(QStringLiteral("2025-03-04T22:30:00Z")), "Last trip: 5 Mar 2025");
    EXPECT_EQ(companion_trip_labels::lastTripText(QStringLiteral("yesterday")), "Last trip: yesterday");
    EXPECT_EQ(companion_trip_labels::lastTripText(std::nullopt), "");
    // The checks above do not stop the test when they fail, so the zone is put back either way.
    Clock::reset();
}

} // namespace
} // namespace kestrel
