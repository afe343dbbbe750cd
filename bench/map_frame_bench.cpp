// map_frame_bench: the tile map at 1440×920 offscreen with 200 labelled markers and every tile in the
// disk cache, panned 2 px a frame for 600 frames; prints the median and 99th-percentile frame time
// (pan, paint, events) against the 16 ms of a 60 Hz frame. No backend, no network: the tile server's
// address is a closed port, so a tile missing from the cache would show as the plain grid.
//
//   map_frame_bench [--frames N]

#include "platform/maps/map_view.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace kestrel::maps;

namespace {

QByteArray tilePng(int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xe4, 0xee, 0xdc));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 5));
    painter.drawLine(0, (x * 37) % 256, 256, (y * 53) % 256);
    painter.setPen(QColor(0x70, 0x80, 0x70));
    painter.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, QStringLiteral("%1/%2").arg(x).arg(y));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::ceil(fraction * double(values.size())) - 1));
    return values[index];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int frames = 600;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--frames")); at >= 0 && at + 1 < args.size())
        frames = args.at(at + 1).toInt();

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 closed = probe.serverPort();
    probe.close();
    const QString urlTemplate = QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(closed);

    // Every tile the pan passes over, in the disk cache.
    constexpr int kZoom = 12;
    constexpr double kLat = -26.2041;
    constexpr double kLng = 28.0473;
    QTemporaryDir cacheFolder;
    TileDiskCache cache(cacheFolder.path(), urlTemplate);
    const QPointF middle = tile_math::project(kLat, kLng, kZoom);
    const int x0 = int(std::floor((middle.x() - 720) / 256)) - 1;
    const int x1 = int(std::floor((middle.x() + 720 + 2 * frames) / 256)) + 1;
    const int y0 = int(std::floor((middle.y() - 460) / 256)) - 1;
    const int y1 = int(std::floor((middle.y() + 460) / 256)) + 1;
    int tiles = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            cache.write(kZoom, x, y, tilePng(x, y));
            ++tiles;
        }
    }

    MapOptions options;
    options.urlTemplate = urlTemplate;
    options.cacheFolder = cacheFolder.path();
    options.attribution = QStringLiteral("Map data: bench tiles");
    MapView view(options);
    view.resize(1440, 920);
    view.show();
    view.moveTo(kLat, kLng, kZoom);

    // 200 markers spread over the view and the stretch it pans to.
    QList<MapMarker> markers;
    for (int i = 0; i < 200; ++i) {
        const QPointF world = middle + QPointF(-700 + (i * 97) % (1400 + 2 * frames), -440 + (i * 53) % 880);
        const tile_math::LatLng at = tile_math::unproject(world, kZoom);
        markers.append({QStringLiteral("m%1").arg(i), at.lat, at.lng,
                        i % 3 ? QStringLiteral("CA %1-%2").arg(100 + i).arg(i * 7 % 1000, 3, 10, QLatin1Char('0'))
                              : QStringLiteral("Driver number %1 with a long name").arg(i),
                        QColor(0x2e, 0x7d, 0x32), {}});
    }
    view.setMarkers(markers);
    view.repaint();
    QCoreApplication::processEvents();

    std::vector<double> times;
    times.reserve(size_t(frames));
    QElapsedTimer clock;
    for (int frame = 0; frame < frames; ++frame) {
        clock.start();
        view.panBy({2, 0});
        view.repaint();
        QCoreApplication::processEvents();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double median = percentile(times, 0.5);
    const double p99 = percentile(times, 0.99);
    const double worst = *std::max_element(times.begin(), times.end());

    std::printf("map_frame_bench: 1440x920 offscreen, %d markers, %d cached tiles, %d frames of 2 px\n",
                view.markerCount(), tiles, frames);
    std::printf("%-40s %8.2f ms\n", "median frame", median);
    std::printf("%-40s %8.2f ms\n", "99th percentile frame", p99);
    std::printf("%-40s %8.2f ms\n", "slowest frame", worst);
    std::printf("%-40s %s\n", "tiles", view.tilesUnavailable() ? "UNAVAILABLE (cache missed)" : "from the disk cache");
    std::printf("\nframes: %s the 16 ms aim\n", median < 16 && p99 < 16 ? "within" : "ABOVE");
    return 0;
}
