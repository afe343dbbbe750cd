#pragma once

#include <QPointF>
#include <QString>
#include <QUrl>

namespace kestrel::maps {

// Web Mercator in 256-pixel tiles: the slippy-map scheme every tile server shares.
namespace tile_math {

inline constexpr int kTileSize = 256;
inline constexpr int kMinZoom = 2;
inline constexpr int kMaxZoom = 19;
// Beyond this latitude the projection runs off to infinity.
inline constexpr double kMaxLatitude = 85.0511287798;

int clampZoom(int zoom);
// The world is 256 * 2^zoom pixels wide and high.
double worldSize(int zoom);
// A position as a point of the world at `zoom` (x east from 180° W, y south from the top).
QPointF project(double lat, double lng, int zoom);
// The inverse: latitude in x, longitude in y would confuse, so a pair.
struct LatLng {
    double lat = 0;
    double lng = 0;
};
LatLng unproject(const QPointF &world, int zoom);

// The template's {z}, {x} and {y} filled in; an empty URL when the template is not a usable http(s)
// address with all three.
QUrl tileUrl(const QString &urlTemplate, int zoom, int x, int y);

// A latitude and a longitude that a map can place: finite and in range.
bool isValidPosition(double lat, double lng);

} // namespace tile_math

} // namespace kestrel::maps
