// The map widget offscreen: tiles from a loopback server, the disk cache, the plain grid when no
// tile can be had, and the mouse and keys.
#include "platform/maps/map_view.h"
#include "tests/support/loopback_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

namespace kestrel::maps {
namespace {

using test::LoopbackHttpServer;

// A tile that shows it is one: a tinted square with a darker border.
QByteArray tilePng()
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xcf, 0xe8, 0xc8));
    QPainter painter(&image);
    painter.setPen(QColor(0x7a, 0xa0, 0x70));
    // With a one pixel pen Qt outlines one pixel beyond the given width and height, so 255 puts
    // the border on the last row and column of the 256 pixel tile.
    painter.drawRect(0, 0, 255, 255);
    // The painter has to let go of the image before it is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<MapMarker> threeMarkers()
{
    // Marker a sits exactly where open() centres the map, b is close enough to be in view, and c
    // is far outside it at zoom 11. Marker counts therefore include markers that are off screen.
    return {{QStringLiteral("a"), -26.2041, 28.0473, QStringLiteral("CA 123-456"), QColor(0x2e, 0x7d, 0x32), {}},
            {QStringLiteral("b"), -26.15, 28.10, QStringLiteral("Naledi Dlamini"), QColor(0x2e, 0x7d, 0x32), {}},
            {QStringLiteral("c"), 0, 0, QStringLiteral("Far away"), QColor(0x2e, 0x7d, 0x32), {}}};
}

// The cache folder is new for each test but shared by the maps opened within it, so a second map
// can find the first one's tiles while no test depends on another's.
class MapViewTest : public ::testing::Test {
protected:
    // Opens a visible 640 by 420 map centred on marker a, which puts its tip near (320, 210). The
    // pixel positions used in the tests depend on this size and centre.
    std::unique_ptr<MapView> open(const QString &urlTemplate)
    {
        MapOptions options;
        options.urlTemplate = urlTemplate;
        options.cacheFolder = cache.path();
        auto view = std::make_unique<MapView>(options);
        view->resize(640, 420);
        view->show();
        view->moveTo(-26.2041, 28.0473, 11);
        return view;
    }

    // Keeps a picture for people to look at; no expectation compares it.
    static void save(QWidget &widget, const QString &name)
    {
        widget.grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    // Deletes the folder when the fixture goes. The views are locals of the test bodies, so they
    // are gone by then.
    QTemporaryDir cache;
};

TEST_F(MapViewTest, TilesComeFromTheServerWithOurUserAgentThenFromTheDiskCache)
{
    LoopbackHttpServer server;
    // The same tile answers whatever path is asked for, so the paths are checked from the recorded
    // requests instead.
    server.answer(200, {{"Content-Type", "image/png"}}, tilePng());
    const QString urlTemplate = server.url() + QStringLiteral("/tiles/{z}/{x}/{y}.png");
    qsizetype fetched = 0;
    {
        auto view = open(urlTemplate);
        // Both conditions are needed. No running requests is also true before the first one
        // starts, and six loaded tiles may leave others on their way, which would make the count
        // below too small. Six is the least a 640 by 420 view can touch: three columns by two rows
        // of 256 pixels.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->visibleTilesLoaded() >= 6 && view->requestsRunning() == 0; }, 10000));
        EXPECT_FALSE(view->tilesUnavailable());
        EXPECT_FALSE(view->findChild<QLabel *>(QStringLiteral("mapTilesNote"))->isVisible());
        fetched = server.requests().size();
        // Equal numbers mean that no visible tile was fetched twice.
        EXPECT_EQ(fetched, view->visibleTilesLoaded());
        for (const LoopbackHttpServer::Request &request : server.requests()) {
            // The first number in the path is the zoom, 11 as set in open().
            EXPECT_TRUE(request.target.startsWith("/tiles/11/")) << request.target.toStdString();
            EXPECT_TRUE(request.target.endsWith(".png"));
            EXPECT_TRUE(request.header("User-Agent").contains("com.kestrelsa.app")) << request.header("User-Agent").toStdString();
        }
        view->setMarkers(threeMarkers());
        EXPECT_EQ(view->markerCount(), 3);
        save(*view, QStringLiteral("map_view_tiles.png"));
    }
    // A second map over the same view asks the server for nothing.
    auto again = open(urlTemplate);
    // Lets the second map handle its pending events, so that requests it might wrongly start have
    // a chance to show up before the counts are compared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->visibleTilesLoaded() == int(fetched); }, 2000));
    EXPECT_EQ(again->requestsRunning(), 0);
    EXPECT_EQ(server.requests().size(), fetched);
}

TEST_F(MapViewTest, WithoutTilesAPlainGridCarriesTheMarkersAndTheNote)
{
    const struct {
        const char *name;
        QString urlTemplate;
    } cases[] = {
        {"closed port", QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(LoopbackHttpServer::closedPort())},
        {"no server set", QString()},
    };
    for (const auto &c : cases) {
        auto view = open(c.urlTemplate);
        view->setMarkers(threeMarkers());
        // With a closed port this turns true after the requests have failed, and with no template
        // there is nothing to request. Waiting covers both.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->tilesUnavailable(); }, 10000)) << c.name;
        auto *note = view->findChild<QLabel *>(QStringLiteral("mapTilesNote"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible()) << c.name;
        EXPECT_EQ(note->text(), "Map tiles unavailable");
        EXPECT_EQ(view->markerCount(), 3);
        // The markers are drawn where their positions are.
        const QImage picture = view->grab().toImage();
        // markerPoint gives an optional, empty for a marker that was left out. Marker a has a
        // usable position, so it can be read directly.
        const QPointF tip = *view->markerPoint(QStringLiteral("a"));
        // The point is the tip of the pin, so 14 pixels above it lies inside the coloured body.
        // Widget and picture coordinates agree at a device pixel ratio of 1.
        EXPECT_EQ(picture.pixelColor(tip.toPoint() - QPoint(0, 14)), QColor(0x2e, 0x7d, 0x32)) << c.name;
        save(*view, QStringLiteral("map_view_unavailable.png"));
    }
}

TEST_F(MapViewTest, ServerErrorsGiveTheGridAndFailedTilesAreNotAskedForAgainAtOnce)
{
    LoopbackHttpServer server;
    server.answer(404, {}, "no tile");
    auto view = open(server.url() + QStringLiteral("/{z}/{x}/{y}.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->tilesUnavailable(); }, 10000));
    EXPECT_EQ(view->requestsRunning(), 0) << "the grid waits for every answer";
    EXPECT_GT(server.requests().size(), 0);
    // Failed tiles are not asked for again at once when the view moves back over them.
    const qsizetype asked = server.requests().size();
    // One pixel over and back makes the map look at its tiles again without bringing new ones into
    // view, so a further request could only be a repeat.
    view->panBy({1, 0});
    view->panBy({-1, 0});
    // A repeated request would need a moment to reach the server; comparing at once could miss it.
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(MapViewTest, DragPansWheelZoomsAtTheCursorKeysMoveAndMarkersAnswerClicksAndHover)
{
    auto view = open(QString());
    view->setMarkers(threeMarkers());
    QSignalSpy clicked(view.get(), &MapView::markerClicked);

    // A drag moves the map with the pointer, and is no click.
    const QPointF before = *view->markerPoint(QStringLiteral("a"));
    // The pointer goes from (300, 300) to (340, 280) in two moves, so the marker must end 40
    // pixels further right and 20 higher. The release must not count as a click.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(view.get(), QPoint(320, 300));
    QTest::mouseMove(view.get(), QPoint(340, 280));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(340, 280));
    const QPointF after = *view->markerPoint(QStringLiteral("a"));
    EXPECT_NEAR(after.x() - before.x(), 40, 0.5);
    EXPECT_NEAR(after.y() - before.y(), -20, 0.5);
    EXPECT_EQ(clicked.count(), 0);

    // The wheel zooms in one step; the place under the cursor stays put.
    const QPoint cursor = after.toPoint() + QPoint(30, 10);
    // An angle delta of 120 is one notch of an ordinary wheel, which must give one zoom step.
    QWheelEvent wheel(cursor, view->mapToGlobal(cursor), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_EQ(view->zoom(), 12);
    const QPointF zoomed = *view->markerPoint(QStringLiteral("a"));
    // One zoom level doubles the scale, so distances from the fixed point double too: a marker 30
    // pixels left of the cursor and 10 above it ends about 60 left and 20 above. The tolerance
    // leaves room for rounding to whole pixels.
    EXPECT_NEAR(zoomed.x() - cursor.x(), 2 * (after.x() - cursor.x()), 0.6);
    EXPECT_NEAR(zoomed.y() - cursor.y(), 2 * (after.y() - cursor.y()), 0.6);

    // Keys: minus and plus zoom at the centre, arrows pan.
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Minus);
    EXPECT_EQ(view->zoom(), 11);
    QTest::keyClick(view.get(), Qt::Key_Plus);
    EXPECT_EQ(view->zoom(), 12);
    const QPointF beforeKey = *view->markerPoint(QStringLiteral("a"));
    QTest::keyClick(view.get(), Qt::Key_Right);
    // The right arrow moves the view to the right, so the places on the map slide left and x gets
    // smaller.
    EXPECT_LT(view->markerPoint(QStringLiteral("a"))->x(), beforeKey.x());
    QTest::mouseClick(view->findChild<QToolButton *>(QStringLiteral("mapZoomOut")), Qt::LeftButton);
    EXPECT_EQ(view->zoom(), 11);
    // A zoom beyond the deepest level is cut to 19 rather than refused.
    view->moveTo(-26.2041, 28.0473, 30);
    EXPECT_EQ(view->zoom(), 19) << "tiles go no deeper";

    // Hover names the marker; a click on it reports its id, a click beside it nothing.
    view->moveTo(-26.2041, 28.0473, 11);
    // After the move back, the tip is near (320, 210) again. Twelve pixels higher is within the
    // pin's body, where hover and click should find it.
    const QPoint pin = view->markerPoint(QStringLiteral("a"))->toPoint() - QPoint(0, 12);
    QTest::mouseMove(view.get(), pin);
    // The tooltip need not appear in the same instant as the mouse move, so the test waits for it
    // before reading its text.
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), "CA 123-456");
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, pin);
    // Has to stop the test on failure, because the next line reads the first recorded signal.
    // There, the first front() is that signal's argument list and the second its id.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.front().front().toString(), "a");
    // Near the lower left corner, far from all three pins, so the count must stay at one.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(20, 400));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(MapViewTest, AMarkerAtAnUnusablePositionIsLeftOut)
{
    auto view = open(QString());
    QList<MapMarker> markers = threeMarkers();
    // Latitude ends at 90, so 91 has no place on the map. The marker must be dropped without
    // taking the three good ones with it.
    markers.append({QStringLiteral("d"), 91, 0, QStringLiteral("out of range"), Qt::red, {}});
    view->setMarkers(markers);
    EXPECT_EQ(view->markerCount(), 3);
    // An empty result is how a caller learns that the marker is not on the map, so check it before
    // reading the point.
    EXPECT_FALSE(view->markerPoint(QStringLiteral("d")));
}

} // namespace
} // namespace kestrel::maps
