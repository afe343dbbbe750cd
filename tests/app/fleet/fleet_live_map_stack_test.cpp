// The live map and trips by companion in a router view against the shared stack: presence rows
// reach the map through the realtime channel (or the poll when realtime cannot be reached), a
// closed map asks for nothing more, and the trip totals open each driver's trips.
#include "app/core/build_settings.h"
#include "app/core/supabase_service.h"
#include "app/fleet/companion_trips/fleet_trips_by_companion_screen.h"
#include "app/fleet/fleet_dashboard_screen.h"
#include "app/fleet/fleet_driver_trips_screen.h"
#include "app/fleet/fleet_routes.h"
#include "app/fleet/live_map/fleet_live_map_screen.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/kt_card.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/maps/map_view.h"
#include "platform/router/router.h"
#include "platform/supabase/client_options.h"
#include "platform/supabase/http_gateway.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;
using test::superuserQuery;

// Draws a map tile in memory: pale ground, two white roads and a thin border, so that tile edges
// can be told apart in the saved pictures. The PNG bytes become the body of the loopback server's
// answer to a tile request, and no tile host outside this machine is needed.
QByteArray tilePng()
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xe4, 0xee, 0xdc));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff), 6));
    painter.drawLine(0, 128, 256, 100);
    painter.drawLine(90, 0, 140, 256);
    painter.setPen(QColor(0xc8, 0xd4, 0xc0));
    painter.drawRect(0, 0, 255, 255);
    // The painter lets go of the image before it is encoded, so the PNG holds the finished
    // drawing.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives a test a freshly signed-up owner with a company, a loopback tile server, and a router view
// that open() builds on its first call. The theme, timing scale, tile address and map hooks are
// process-wide, so the destructor puts back what a test may have changed; otherwise one test's
// poll interval or realtime client would reach the next.
class FleetLiveMapTest : public ::testing::Test {
protected:
    FleetLiveMapTest()
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        // One canned answer serves whatever tile is asked for, so the map can move and zoom freely
        // without the test knowing which tiles it wants.
        tiles.answer(200, {{"Content-Type", "image/png"}}, tilePng());
        // The braces stay in the text as placeholders for the map to fill in per tile. The
        // override has to stand before a map screen opens.
        BuildSettings::overrideForTesting(QStringLiteral("map_tile_url"), tiles.url() + QStringLiteral("/{z}/{x}/{y}.png"));
    }
    ~FleetLiveMapTest() override
    {
        // The view goes before the router it was built on, and both go while the session, tile
        // server and overrides are still in place, so a page that is shutting down still finds
        // them.
        view.reset();
        appRouter.reset();
        FleetLiveMapScreen::setPollIntervalForTesting(std::nullopt);
        FleetLiveMapScreen::setRealtimeForTesting({});
        BuildSettings::overrideForTesting(QStringLiteral("map_tile_url"), QJsonValue::Null);
        UiTiming::setScale(1);
    }

    // Shows a location and returns its page once loading has ended. The first call builds the
    // router with the location as its start, and later calls navigate the same router, so a page
    // left behind closes as it would in the app. A timeout records a failure but does not stop the
    // test: the result is null when another page type is showing, which is why callers check it.
    template <typename Screen>
    Screen *open(const QString &location)
    {
        if (!appRouter) {
            router::Router::Options options;
            options.routes = fleetRoutes();
            options.initialLocation = location;
            appRouter = std::make_unique<router::Router>(std::move(options));
            view = std::make_unique<RouterView>(*appRouter);
            view->resize(1440, 920);
            view->show();
        } else {
            appRouter->go(location);
        }
        // qWaitFor keeps the event loop turning, so replies and page changes arrive during the
        // wait. The page is looked up again each round because the navigation may not have
        // happened yet.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            auto *screen = qobject_cast<Screen *>(view->currentPage());
            return screen && !screen->isLoading();
        }, 10000)) << location.toStdString();
        return qobject_cast<Screen *>(view->currentPage());
    }

    // Saves the current page at a wide and a narrow width, for example fleet_live_map_1440.png and
    // fleet_live_map_860.png. It ends at 1440 by 920 again, so clicks that follow meet the same
    // layout as before.
    void savePictures(const QString &name)
    {
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            QCoreApplication::processEvents();
            // With a map on the page, the grab waits until no tile request is running, or the
            // picture could show gaps. Pages without a map skip the wait.
            if (auto *map = view->findChild<maps::MapView *>()) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return map->requestsRunning() == 0; }, 5000));
            }
            view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        view->resize(1440, 920);
        QCoreApplication::processEvents();
    }

    // Inserts one row for the owner's company as superuser and returns its id. The values travel
    // as a single JSON parameter, while the table and column names are put into the statement
    // text, so they must be plain literals from the tests. Naming the same columns on both sides
    // leaves unnamed ones to their database defaults: {"full_name": "X"} touches just company_id
    // and full_name.
    QString insertRow(const QString &table, QJsonObject row) const
    {
        // The row is a by-value copy, so the caller's object stays as it was. A company_id already
        // in it would be replaced.
        row.insert(QStringLiteral("company_id"), companyId);
        const QString columns = row.keys().join(QStringLiteral(", "));
        return QString::fromUtf8(superuserQuery(
            QStringLiteral("insert into public.%1 (%2) select %2 from json_populate_record(null::public.%1, $1::json) "
                           "returning id")
                .arg(table, columns)
                .toUtf8(),
            {QJsonDocument(row).toJson(QJsonDocument::Compact)}));
    }

    // Creates a team member and a clocked-in presence row for them, and returns the member's id
    // rather than the presence row's. Null coordinates give a member who is on duty without a GPS
    // position.
    QString onDuty(const QString &name, QJsonValue lat, QJsonValue lng)
    {
        const QString member = insertRow("team_members", {{"full_name", name}});
        insertRow("companion_presence", {{"member_id", member}, {"is_clocked_in", true}, {"lat", lat}, {"lng", lng}});
        return member;
    }

    // Waits up to five seconds for the member dialog to be visible. On a timeout it returns null
    // even if a hidden dialog was found, so a caller never clicks in one that is not showing.
    static QDialog *memberDialog(QWidget *within)
    {
        QDialog *found = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            found = within->findChild<QDialog *>(QStringLiteral("memberDialog"));
            return found && found->isVisible();
        }, 5000);
        return shown ? found : nullptr;
    }

    // Declaration order matters from here on: members are built top down, so the session exists
    // before the sign-up, and the sign-up is done before the company is asked for. The constructor
    // body runs after all of them.
    test::LoopbackHttpServer tiles;
    test::AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("livemap"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    std::unique_ptr<router::Router> appRouter;
    // Declared after the router because it holds on to it; destruction runs in reverse.
    std::unique_ptr<RouterView> view;
};

TEST_F(FleetLiveMapTest, PicturesOfThreeOnDutyOneWithoutGpsWithMarkersPanelPillStripAndDialogs)
{
    const QString thabo = onDuty("Thabo Nkosi", -26.2041, 28.0473);
    const QString naledi = onDuty("Naledi Dlamini", -26.1076, 28.0567);
    const QString sipho = onDuty("Sipho Mahlangu", QJsonValue::Null, QJsonValue::Null);
    const QString resting = insertRow("team_members", {{"full_name", "Off Duty"}});
    // This member has coordinates but is clocked out, so their absence from the map can come only
    // from the duty flag.
    insertRow("companion_presence", {{"member_id", resting}, {"is_clocked_in", false}, {"lat", -26.3}, {"lng", 28.2}});
    // The empty make is there to check that the card shows "Hilux" without a stray space before
    // it.
    insertRow("vehicles", {{"registration", "CA 200-002"}, {"make", ""}, {"model", "Hilux"}, {"assigned_driver_id", thabo}});
    insertRow("vehicles", {{"registration", "GP 300-003"}, {"make", "Nissan"}, {"model", "NP200"}, {"assigned_driver_id", sipho}});
    insertRow("vehicles", {{"registration", "ND 400-004"}, {"assigned_driver_id", resting}});

    auto *screen = open<FleetLiveMapScreen>("/fleet/live-map");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->data().members.size(), 3);
    EXPECT_EQ(screen->findChild<QLabel *>("onDutyPill")->text(), "3 on duty");
    // The vehicle count takes in the one assigned to the member who is off duty, so it is not a
    // count of the vehicles now being driven.
    EXPECT_EQ(screen->findChild<QLabel *>("vehiclesPill")->text(), "3 vehicles");
    maps::MapView *map = screen->mapView();
    // Three are on duty but Sipho has no coordinates, which leaves two markers.
    EXPECT_EQ(map->markerCount(), 2);
    EXPECT_EQ(map->zoom(), 11);
    // The order of the members is the backend's, so the test looks up the first one with a
    // position instead of assuming it is Thabo. The map is expected to open centred there.
    const OnDutyMember *first = nullptr;
    for (const OnDutyMember &member : screen->data().members) {
        if (member.position && !first)
            first = &member;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(map->center().lat, first->position->lat, 1e-6);
    EXPECT_NEAR(map->center().lng, first->position->lng, 1e-6);

    // Three cards, in the backend's order; the one without a position says so.
    const QList<KTCard *> cards = screen->stripCards();
    ASSERT_EQ(cards.size(), 3);
    // Cards are matched by their memberId property, not by place in the strip, since the order is
    // not fixed here.
    for (KTCard *card : cards) {
        const QString id = card->property("memberId").toString();
        const QString hint = card->findChild<QLabel *>("cardHint")->text();
        EXPECT_EQ(hint, id == sipho ? "No GPS location" : "Tap to focus on map");
        if (id == thabo) {
            EXPECT_EQ(card->findChild<QLabel *>("cardVehicle")->text(), "CA 200-002 \u2022 Hilux");
        } else if (id == sipho) {
            EXPECT_EQ(card->findChild<QLabel *>("cardVehicle")->text(), "GP 300-003 \u2022 Nissan NP200");
        }
        // A card without a position has nothing to focus on, so it takes no tap.
        EXPECT_EQ(card->hasTapAction(), id != sipho);
    }

    // The panel lists the one without a position; closed, it folds into the pill and back.
    auto *panel = screen->findChild<QWidget *>("noGpsPanel");
    auto *pill = screen->findChild<QPushButton *>("noGpsPill");
    // Panel and pill stand in for each other: one is visible while the other is hidden. Both
    // widgets exist from the start, so the pointers stay usable through the folding below.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(pill->isVisible());
    const QList<QLabel *> names = panel->findChildren<QLabel *>("noGpsName");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names.front()->text(), "Sipho Mahlangu");
    savePictures("fleet_live_map");

    QTest::mouseClick(screen->findChild<QToolButton *>("noGpsClose"), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->text(), "1 no GPS");
    // The map's parent is grabbed rather than the map, so that widgets laid out beside or over the
    // map are in the picture too.
    map->parentWidget()->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath("fleet_live_map_pill.png"));
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());

    // A marker opens its member's dialog.
    const struct {
        QString member;
        const char *title;
        const char *vehicle;
    } markers[] = {{thabo, "Thabo Nkosi", "Vehicle: CA 200-002"}, {naledi, "Naledi Dlamini", "No vehicle"}};
    for (const auto &marker : markers) {
        // The centre lies between the two members, whose latitudes are -26.2041 and -26.1076, so
        // both markers are in view. Moving there in each round gives both clicks the same starting
        // point.
        map->moveTo(-26.15, 28.05, 11);
        // The click lands 12 pixels above the member's point, on the body of the marker.
        // markerPoint is dereferenced unchecked, so this loop may hold only members with a
        // position.
        const QPoint at = map->markerPoint(marker.member)->toPoint() - QPoint(0, 12);
        QTest::mouseClick(map, Qt::LeftButton, {}, at);
        QDialog *dialog = memberDialog(screen);
        ASSERT_NE(dialog, nullptr) << marker.title;
        EXPECT_EQ(dialog->windowTitle(), marker.title);
        EXPECT_EQ(dialog->findChild<QLabel *>("memberVehicle")->text(), marker.vehicle);
        if (marker.member == thabo)
            dialog->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath("fleet_live_map_dialog.png"));
        // The button is found by its text among the dialog's buttons.
        QPushButton *close = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == "Close")
                close = button;
        }
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        // Waits until the dialog is gone from the object tree, not merely hidden; otherwise the
        // next round could find the old dialog in place of the new one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->findChild<QDialog *>("memberDialog"); }, 3000));
    }

    // A located card focuses the map on its member at zoom 14.
    for (KTCard *card : screen->stripCards()) {
        if (card->property("memberId").toString() != naledi)
            continue;
        QTest::mouseClick(card, Qt::LeftButton);
        // The map stood at zoom 11 after the last marker, so 14 must come from the tap.
        EXPECT_EQ(map->zoom(), 14);
        EXPECT_NEAR(map->center().lat, -26.1076, 1e-6);
    }
    // No positioning on this machine: the recentre button leaves the map where it is.
    QTest::mouseClick(screen->findChild<QToolButton *>("recentre"), Qt::LeftButton);
    EXPECT_EQ(map->zoom(), 14);
    // Goes through the tile requests of the whole test, since each must carry the app's identifier
    // in its User-Agent.
    for (const auto &request : tiles.requests())
        EXPECT_TRUE(request.header("User-Agent").contains("com.kestrelsa.app"));
}

TEST_F(FleetLiveMapTest, NobodyOnDutyShowsTheEmptyViewThenAClockInArrivesThroughTheChannelAndClosingEndsIt)
{
    // An hour outlasts the test, so the changes seen below cannot have come from a poll.
    FleetLiveMapScreen::setPollIntervalForTesting(std::chrono::hours(1));
    // The QPointer turns null when the screen is destroyed, which lets the end of the test see
    // that closing the page really deleted it.
    QPointer<FleetLiveMapScreen> screen = open<FleetLiveMapScreen>("/fleet/live-map");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->findChild<QLabel *>("onDutyPill")->text(), "0 on duty");
    bool emptyText = false;
    // The text alone is not enough, since a hidden label may carry it too; the label must also be
    // visible.
    for (QLabel *label : screen->findChildren<QLabel *>())
        emptyText = emptyText || (label->text() == "No employees currently on duty" && label->isVisible());
    EXPECT_TRUE(emptyText);
    // The rows change only after the channel has joined, because a change made before that might
    // not be delivered. The poll has to be idle while the channel is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->channelJoined(); }, 10000));
    EXPECT_FALSE(screen->pollActive());

    // Another company's clock-in reaches neither this map nor its reloads.
    const test::StorageOwner stranger = test::createOwner(QStringLiteral("livemap-stranger"));
    const QByteArray strangerMember = superuserQuery("insert into public.team_members (company_id, full_name) values ($1, 'X') returning id",
                                                     {stranger.companyId.toUtf8()});
    // Taken before the stranger's clock-in, so that a reload caused by it would show in the count.
    const int before = screen->loadsStarted();
    superuserQuery("insert into public.companion_presence (company_id, member_id, is_clocked_in) values ($1, $2, true) returning id",
                   {stranger.companyId.toUtf8(), strangerMember});

    const QString member = onDuty("Lindiwe Zulu", -25.7479, 28.2293);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->data().members.size() == 1; }, 5000));
    // Our own clock-in comes second, so its arrival also gives the stranger's change time to show.
    // Of the two rows that onDuty writes, the pair together causes a single load.
    EXPECT_EQ(screen->loadsStarted(), before + 1) << "only our own company's change reloads";
    EXPECT_EQ(screen->findChild<QLabel *>("onDutyPill")->text(), "1 on duty");
    EXPECT_EQ(screen->mapView()->markerCount(), 1);

    // Only lat is cleared and lng stays: half a position is not enough for a marker.
    superuserQuery("update public.companion_presence set lat = null where member_id = $1 returning id", {member.toUtf8()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->mapView()->markerCount() == 0; }, 5000));

    // Closed: the channel leaves and no change or tick asks for anything.
    open<FleetDashboardScreen>("/fleet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isNull(); }, 5000));
    supabase::RealtimeClient &realtime = SupabaseService::client().realtime();
    EXPECT_TRUE(QTest::qWaitFor([&] { return realtime.channels().isEmpty(); }, 5000));
    // The counter is static, so it can still be read after the screen has gone.
    const int reads = FleetPresenceService::readsSent();
    superuserQuery("update public.companion_presence set lat = -25.7 where member_id = $1 returning id", {member.toUtf8()});
    // That nothing happens cannot be waited for as a condition, so a fixed pause gives a late
    // reload time to show.
    QTest::qWait(1500);
    EXPECT_EQ(FleetPresenceService::readsSent(), reads);
}

TEST_F(FleetLiveMapTest, WithRealtimeUnreachableThePollReloadsUntilTheMapCloses)
{
    // Nobody listens on this port, so the join fails. Only realtime is pointed there; presence
    // reads still go to the real stack.
    supabase::HttpGateway gateway(QStringLiteral("http://127.0.0.1:%1").arg(test::LoopbackHttpServer::closedPort()),
                                  StackEnv::get().anonKey);
    supabase::RealtimeClient unreachable(gateway, supabase::ClientOptions{});
    unreachable.setTimeout(std::chrono::seconds(1)); // the join gives up sooner
    // The hook hands out a pointer to a local, so the map has to close before this test body ends,
    // as it does below.
    FleetLiveMapScreen::setRealtimeForTesting([&] { return &unreachable; });
    FleetLiveMapScreen::setPollIntervalForTesting(std::chrono::milliseconds(300));

    QPointer<FleetLiveMapScreen> screen = open<FleetLiveMapScreen>("/fleet/live-map");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->pollActive(); }, 10000));
    EXPECT_FALSE(screen->channelJoined());
    // Inserted after the first load, so the member can reach the map only through a later poll.
    onDuty("Ayanda Mokoena", -29.8587, 31.0218);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->data().members.size() == 1; }, 5000));

    open<FleetDashboardScreen>("/fleet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isNull(); }, 5000));
    const int reads = FleetPresenceService::readsSent();
    // One second covers three intervals of 300 ms, so a timer left running would send more reads.
    QTest::qWait(1000);
    EXPECT_EQ(FleetPresenceService::readsSent(), reads);
    EXPECT_TRUE(QTest::qWaitFor([&] { return unreachable.channels().isEmpty(); }, 5000));
}

TEST_F(FleetLiveMapTest, PicturesOfTripsByCompanionWhoseCardsOpenEachDriversTripsAlsoUnassigned)
{
    // Access codes are unique over every company: a fresh one per run.
    const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString code;
    // Eight draws from 32 characters make about 1.1 trillion codes, so a clash between runs is
    // very unlikely. The upper bound is exclusive, which keeps the index inside the alphabet.
    for (int i = 0; i < 8; ++i)
        code += alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())));
    const QString thabo = insertRow("team_members", {{"full_name", "Thabo Nkosi"}, {"companion_ref", code}});
    // The lower-case first letter is deliberate: the card must still show the initial as "N".
    const QString naledi = insertRow("team_members", {{"full_name", "naledi Dlamini"}});
    const QString bakkie = insertRow("vehicles", {{"registration", "CA 100-001"}, {"make", "Toyota"}, {"model", "Hilux"}});
    insertRow("fleet_trips", {{"vehicle_id", bakkie}, {"driver_id", thabo}, {"started_at", "2025-03-04T22:30:00Z"},
                              {"status", "completed"}, {"distance_km", 12.345}, {"start_location", "Depot"}});
    // Two equal trips add up to 80 km and 10.5 litres, and both are in progress, hence "2 active".
    for (int i = 0; i < 2; ++i)
        insertRow("fleet_trips", {{"vehicle_id", bakkie}, {"driver_id", naledi}, {"started_at", "2025-03-06T08:00:00Z"},
                                  {"status", "in_progress"}, {"distance_km", 40}, {"fuel_used_litres", 5.25}});
    // Without a driver_id the trip falls to the unassigned group, which counts as a driver in the
    // banner. The distances add up to 12.345 + 40 + 40 + 0.655 = 93 km.
    insertRow("fleet_trips", {{"vehicle_id", bakkie}, {"started_at", "2025-02-01T08:00:00Z"}, {"status", "completed"},
                              {"distance_km", 0.655}, {"start_location", "Nobody drove"}});

    auto *screen = open<FleetTripsByCompanionScreen>("/fleet/trips-by-companion");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->driverCards().size(), 3);
    EXPECT_EQ(screen->bannerValue("Drivers"), "3");
    EXPECT_EQ(screen->bannerValue("Total Trips"), "4");
    EXPECT_EQ(screen->bannerValue("Total km"), "93");
    KTCard *thaboCard = nullptr;
    KTCard *unassigned = nullptr;
    for (KTCard *card : screen->driverCards()) {
        const QString id = card->property("driverId").toString();
        if (id == thabo) {
            thaboCard = card;
            EXPECT_EQ(card->findChild<QLabel *>("tripsStat")->text(), "1 trips");
            EXPECT_EQ(card->findChild<QLabel *>("distanceStat")->text(), "12.3 km");
            // No fuel was recorded on his trip, so the card leaves the figure out instead of
            // showing zero.
            EXPECT_EQ(card->findChild<QLabel *>("fuelStat"), nullptr);
            EXPECT_EQ(card->findChild<QLabel *>("driverCode")->text(), "Code: " + code);
            EXPECT_EQ(card->findChild<QLabel *>("activePill"), nullptr);
        } else if (id == naledi) {
            EXPECT_EQ(card->findChild<QLabel *>("driverInitial")->text(), "N");
            EXPECT_EQ(card->findChild<QLabel *>("activePill")->text(), "2 active");
            EXPECT_EQ(card->findChild<QLabel *>("fuelStat")->text(), "10.5 L");
            EXPECT_EQ(card->findChild<QLabel *>("driverCode"), nullptr);
        } else {
            EXPECT_EQ(id, "unassigned");
            unassigned = card;
        }
    }
    savePictures("fleet_trips_by_companion");

    // These card pointers are used again after a trip to another page, which holds only as long as
    // the list screen is kept alive beneath it.
    const struct {
        KTCard *card;
        const char *subtitle;
        const char *title;
    } opens[] = {{thaboCard, "Thabo Nkosi", "Depot"}, {unassigned, "Unknown", "Nobody drove"}};
    for (const auto &entry : opens) {
        ASSERT_NE(entry.card, nullptr);
        QTest::mouseClick(entry.card, Qt::LeftButton);
        FleetDriverTripsScreen *trips = nullptr;
        // Until the navigation has happened the list is still the current page, so the cast gives
        // null and the wait goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            trips = qobject_cast<FleetDriverTripsScreen *>(view->currentPage());
            return trips && !trips->isLoading();
        }, 10000)) << entry.subtitle;
        EXPECT_EQ(trips->subtitle(), entry.subtitle);
        // One trip each, although the company has four: the screen shows the chosen driver's trips
        // alone.
        ASSERT_EQ(trips->tripCards().size(), 1) << entry.subtitle;
        EXPECT_TRUE(trips->tripCards().front()->findChild<QLabel *>("tripTitle")->text().contains(entry.title));
        if (entry.card == unassigned)
            savePictures("fleet_trips_by_companion_unassigned");
        view->handleBack();
        // The very same screen object must come back, not a rebuilt one, because the next round
        // clicks a card taken from it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->currentPage() == screen; }, 5000));
    }
}

} // namespace
} // namespace kestrel
