/*
 * Checks the map-tile arithmetic and the on-disk tile store. Coordinates go to world pixels and
 * back, a zoom and tile index fill a URL template, and positions are tested for being placeable at
 * all. The cache part runs against a real temporary folder and opens further caches over it, to
 * show what is shared through the disk and what is kept apart by URL template.
 */
#include "platform/maps/tile_cache.h"
#include "platform/maps/tile_math.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrel::maps {
namespace {

TEST(TileMath, ProjectionMatchesTheTileSchemeAndRoundTrips)
{
    // Johannesburg at zoom 11 lies in tile 1183/1178 of the standard scheme.
    const QPointF joburg = tile_math::project(-26.2041, 28.0473, 11);
    // Projected values are pixels from the world's top left corner and a tile is 256 pixels wide,
    // so dividing by 256 and dropping the fraction gives the tile index.
    EXPECT_EQ(int(joburg.x() / 256), 1183);
    EXPECT_EQ(int(joburg.y() / 256), 1178);
    // Zoom 2 has 4 tiles a side, so the world is 4 * 256 = 1024 pixels wide and 0/0 lies in its
    // middle at 512.
    EXPECT_DOUBLE_EQ(tile_math::project(0, 0, 2).x(), 512);
    EXPECT_DOUBLE_EQ(tile_math::project(0, 0, 2).y(), 512);
    const tile_math::LatLng back = tile_math::unproject(joburg, 11);
    EXPECT_NEAR(back.lat, -26.2041, 1e-9);
    EXPECT_NEAR(back.lng, 28.0473, 1e-9);
    EXPECT_EQ(tile_math::clampZoom(25), 19);
    EXPECT_EQ(tile_math::clampZoom(-3), tile_math::kMinZoom);
}

TEST(TileMath, TileUrlsNeedAllThreePlaceholdersAndAnHttpServer)
{
    const struct {
        const char *urlTemplate;
        const char *url; // empty: refused
    } cases[] = {
        {"https://tiles.example/{z}/{x}/{y}.png", "https://tiles.example/11/1183/1185.png"},
        {"http://127.0.0.1:8080/t/{z}/{x}/{y}.png?key=a", "http://127.0.0.1:8080/t/11/1183/1185.png?key=a"},
        {"https://tiles.example/{z}/{x}.png", ""},
        {"ftp://tiles.example/{z}/{x}/{y}.png", ""},
        {"file:///tmp/{z}/{x}/{y}.png", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tile_math::tileUrl(QString::fromLatin1(c.urlTemplate), 11, 1183, 1185).toString(), QLatin1String(c.url)) << c.urlTemplate;
}

TEST(TileMath, OnlyFiniteInRangePositionsArePlaceable)
{
    // NaN compares false with every number, so a check that only rejects values beyond the limits
    // would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double lat, lng;
        bool valid;
    } cases[] = {{-26.2041, 28.0473, true}, {90, 180, true}, {91, 0, false}, {0, -180.5, false}, {nan, 0, false},
                 {0, std::numeric_limits<double>::infinity(), false}};
    for (const auto &c : cases)
        EXPECT_EQ(tile_math::isValidPosition(c.lat, c.lng), c.valid) << c.lat << "," << c.lng;
}

TEST(TileDiskCache, KeepsTilesPerServerAndStaysUnderItsBound)
{
    QTemporaryDir folder;
    const QByteArray tile(10 * 1024, 'x');
    // The bound of 50 KiB leaves room for at most five of these 10 KiB tiles.
    TileDiskCache cache(folder.path(), QStringLiteral("https://a.example/{z}/{x}/{y}.png"), 50 * 1024);
    cache.write(3, 1, 2, tile);
    EXPECT_EQ(cache.read(3, 1, 2), tile);
    EXPECT_FALSE(cache.read(3, 1, 3));
    // Another server's tiles are not this one's.
    EXPECT_FALSE(TileDiskCache(folder.path(), QStringLiteral("https://b.example/{z}/{x}/{y}.png")).read(3, 1, 2));

    // These twelve writes bring 120 KiB to a 50 KiB cache, so older tiles have to go along the
    // way.
    for (int y = 0; y < 12; ++y)
        cache.write(4, 0, y, tile);
    EXPECT_LE(cache.bytesHeld(), 50 * 1024);
    EXPECT_TRUE(cache.read(4, 0, 11)) << "the newest tile stays";
    // A fresh cache over the same folder counts what is on disk.
    EXPECT_EQ(TileDiskCache(folder.path(), QStringLiteral("https://a.example/{z}/{x}/{y}.png"), 50 * 1024).bytesHeld(),
              cache.bytesHeld());
    // Without a folder nothing is kept.
    TileDiskCache none({}, QStringLiteral("https://a.example/{z}/{x}/{y}.png"));
    none.write(1, 1, 1, tile);
    EXPECT_FALSE(none.read(1, 1, 1));
}

} // namespace
} // namespace kestrel::maps
