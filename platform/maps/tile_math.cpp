/*
 * Converts between latitude and longitude and pixel positions on a square Web Mercator world, and
 * builds and checks tile addresses. The functions hold no state; project and unproject undo each
 * other only when given the same zoom, since the world doubles in size with each level.
 */
#include "platform/maps/tile_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrel::maps::tile_math {

int clampZoom(int zoom)
{
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

double worldSize(int zoom)
{
    return kTileSize * std::ldexp(1.0, zoom);
}

QPointF project(double lat, double lng, int zoom)
{
    const double size = worldSize(zoom);
    // At a pole the sine is ±1 and the logarithm below has no finite value, so latitude is clamped
    // first. At zoom 2 the world is 1024 wide, and position 0, 0 lands at 512, 512.
    const double clampedLat = std::clamp(lat, -kMaxLatitude, kMaxLatitude);
    const double sine = std::sin(clampedLat * std::numbers::pi / 180.0);
    const double x = (lng + 180.0) / 360.0 * size;
    const double y = (0.5 - std::log((1 + sine) / (1 - sine)) / (4 * std::numbers::pi)) * size;
    return {x, y};
}

LatLng unproject(const QPointF &world, int zoom)
{
    const double size = worldSize(zoom);
    const double lng = world.x() / size * 360.0 - 180.0;
    // Runs from π at the top edge to −π at the bottom.
    const double n = std::numbers::pi - 2.0 * std::numbers::pi * world.y() / size;
    const double lat = 180.0 / std::numbers::pi * std::atan(std::sinh(n));
    return {lat, lng};
}

QUrl tileUrl(const QString &urlTemplate, int zoom, int x, int y)
{
    if (!urlTemplate.contains(QLatin1String("{z}")) || !urlTemplate.contains(QLatin1String("{x}"))
        || !urlTemplate.contains(QLatin1String("{y}")))
        return {};
    QString text = urlTemplate;
    text.replace(QLatin1String("{z}"), QString::number(zoom));
    text.replace(QLatin1String("{x}"), QString::number(x));
    text.replace(QLatin1String("{y}"), QString::number(y));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        || url.host().isEmpty())
        return {};
    return url;
}

bool isValidPosition(double lat, double lng)
{
    return std::isfinite(lat) && std::isfinite(lng) && lat >= -90.0 && lat <= 90.0 && lng >= -180.0 && lng <= 180.0;
}

} // namespace kestrel::maps::tile_math
