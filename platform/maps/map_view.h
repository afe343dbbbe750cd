#pragma once

#include "platform/maps/tile_cache.h"
#include "platform/maps/tile_math.h"

#include <QCache>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QToolButton;

namespace kestrel::maps {

struct MapMarker {
    QString id;
    double lat = 0;
    double lng = 0;
    QString label;                     // under the pin, and the hover text
    QColor color = QColor(0x2e, 0x7d, 0x32);
    QPixmap icon;                      // drawn with its bottom centre on the position; a plain pin when null
};

struct MapOptions {
    // "https://tiles.example/{z}/{x}/{y}.png"; empty or unusable: no tiles are fetched.
    QString urlTemplate;
    // Where tiles are kept between runs; empty: memory only.
    QString cacheFolder;
    qint64 cacheMaxBytes = TileDiskCache::kDefaultMaxBytes;
    QByteArray userAgent = defaultUserAgent();
    // Small grey text in the lower left corner, as tile servers ask.
    QString attribution;

    static QByteArray defaultUserAgent();
};

// A slippy tile map: 256-pixel tiles fetched over HTTP (at most a few at a time, the visible ones
// first), kept in memory and in a bounded disk cache, with clickable labelled markers. Drag pans,
// the wheel zooms at the cursor, + and − (keys or buttons) zoom at the centre, arrow keys pan.
// When no tile can be had it draws a plain grid with the markers and the note "Map tiles unavailable".
class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(MapOptions options, QWidget *parent = nullptr);
    ~MapView() override;

    void moveTo(double lat, double lng, int zoom);
    tile_math::LatLng center() const;
    int zoom() const { return m_zoom; }
    // Moves the view by screen pixels (positive x shows more of the east).
    void panBy(QPointF pixels);
    void zoomAt(int steps, QPointF screenPoint);

    // Markers with an unusable position are left out.
    void setMarkers(const QList<MapMarker> &markers);
    int markerCount() const { return int(m_markers.size()); }
    // Where a marker's position is on screen, for tests; nullopt when unknown.
    std::optional<QPointF> markerPoint(const QString &id) const;

    bool tilesUnavailable() const { return m_unavailable; }
    // Tiles of the current view that are on screen, and the requests still running.
    int visibleTilesLoaded() const;
    int requestsRunning() const { return int(m_inFlight.size()); }

Q_SIGNALS:
    void markerClicked(const QString &id);
    void tilesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Placed {
        MapMarker marker;
        QPointF world; // at m_zoom
        QPixmap sprite;
        QPointF anchor; // the position's point inside the sprite
    };
    struct Pending {
        int zoom, x, y;
    };

    static quint64 keyOf(int zoom, int x, int y);
    QPointF topLeft() const;
    void viewChanged();
    void requestTiles();
    void startNext();
    void tileArrived(QNetworkReply *reply, quint64 key, int zoom, int x, int y);
    void reproject();
    void judgeAvailability();
    const Placed *markerAt(QPointF point) const;
    static QPixmap spriteOf(const MapMarker &marker, QPointF &anchor, qreal ratio);

    MapOptions m_options;
    TileDiskCache m_disk;
    QNetworkAccessManager *m_network;
    QCache<quint64, QPixmap> m_tiles;
    QHash<quint64, QNetworkReply *> m_inFlight;
    QList<Pending> m_queue;
    QHash<quint64, qint64> m_failedAt; // msecs of m_clock
    QElapsedTimer m_clock;
    bool m_anyFailure = false;
    bool m_unavailable = false;
    bool m_templateUsable = false;
    bool m_lookupQueued = false;

    int m_zoom = 5;
    QPointF m_center; // world point at m_zoom
    QList<Placed> m_markers;
    QString m_hovered;

    QPointF m_pressAt;
    QPointF m_lastDrag;
    bool m_pressed = false;
    bool m_dragging = false;

    QLabel *m_note;
    QToolButton *m_zoomIn;
    QToolButton *m_zoomOut;
};

} // namespace kestrel::maps
