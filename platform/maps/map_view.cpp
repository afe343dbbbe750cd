/*
 * Draws a tile map with markers that can be panned and zoomed. m_center holds the middle of the
 * view in world pixels at the current zoom, and screen positions follow from it through topLeft().
 * A change of view goes through viewChanged, which queues one lookup: requestTiles takes tiles
 * from memory or disk and queues the others, startNext sends them, and tileArrived stores the
 * result and fills the free slot. Marker positions are kept in world pixels too, so a new zoom
 * needs reproject() before the next paint.
 */
#include "platform/maps/map_view.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace kestrel::maps {

namespace {

// Upper bound on downloads running at once; startNext fills the free slots up to it.
constexpr int kMaxRequests = 6;
// How long a failed tile is left alone, measured on m_clock and checked during a lookup.
constexpr qint64 kRetryAfterMs = 30000;
// Capacity of the memory cache. Tiles are inserted with the default cost of 1, so this is a number
// of tiles.
constexpr int kMemoryTiles = 160;
constexpr int kKeyPanPixels = 96;
// Manhattan distance at which a press becomes a drag, so a slightly shaky click still counts as a
// click: 2 right and 1 down does not drag, 3 right and 1 down does.
constexpr int kDragSlop = 4;
constexpr int kPinSize = 34;
constexpr int kLabelMaxWidth = 140;

const QColor kGround(0xe9, 0xe6, 0xdf);
const QColor kPlainGround(0xf5, 0xf5, 0xf2);
const QColor kGridLine(0xd0, 0xd0, 0xca);

// Maps a column beyond the edge of the world onto the tile that repeats there. The addition is
// needed because % keeps the sign: at zoom 2 (n = 4) column -1 gives -1, then (-1 + 4) % 4 = 3,
// and column 5 gives 1.
int wrapX(int x, int zoom)
{
    const int n = 1 << zoom;
    return ((x % n) + n) % n;
}

} // namespace

QByteArray MapOptions::defaultUserAgent()
{
    QByteArray version = QCoreApplication::applicationVersion().toUtf8();
    // An application that sets no version would otherwise leave nothing after the slash.
    if (version.isEmpty())
        version = "1.0";
    return "KestrelSA/" + version + " (com.kestrelsa.app; desktop)";
}

// The disk cache is built from m_options, not from the parameter, which has been moved from by
// then. m_options must therefore stay declared before m_disk.
MapView::MapView(MapOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_disk(m_options.cacheFolder, m_options.urlTemplate, m_options.cacheMaxBytes)
    , m_network(new QNetworkAccessManager(this))
    , m_tiles(kMemoryTiles)
    , m_note(new QLabel(QStringLiteral("Map tiles unavailable"), this))
    , m_zoomIn(new QToolButton(this))
    , m_zoomOut(new QToolButton(this))
{
    setObjectName(QStringLiteral("mapView"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and hovering over a marker
    // would go unnoticed.
    setMouseTracking(true);
    // A promise that paintEvent covers the whole widget, which it keeps by filling rect() first.
    // Drop that fill and old pixels would show through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 160);
    m_clock.start();
    // Tries the template on tile 0/0/0. An empty address means it cannot be used: requestTiles
    // then returns at once and the note is visible from the start.
    m_templateUsable = !tile_math::tileUrl(m_options.urlTemplate, 0, 0, 0).isEmpty();
    m_unavailable = !m_templateUsable;
    m_network->setTransferTimeout(15000);

    m_note->setObjectName(QStringLiteral("mapTilesNote"));
    m_note->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.92); color: #555; border: 1px solid #ddd;"
                                         " border-radius: 10px; padding: 4px 12px; font-size: 12px;"));
    m_note->adjustSize();
    m_note->setVisible(m_unavailable);

    for (QToolButton *button : {m_zoomIn, m_zoomOut}) {
        button->setFixedSize(30, 30);
        // A click on a button must not take the keyboard focus from the map, or the arrow keys
        // would stop panning.
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid #ccc; border-radius: 6px;"
                                             " font-size: 17px; font-weight: 600; color: #333; }"
                                             " QToolButton:hover { background: #f0f0f0; }"));
    }
    m_zoomIn->setObjectName(QStringLiteral("mapZoomIn"));
    m_zoomIn->setText(QStringLiteral("+"));
    m_zoomIn->setToolTip(QStringLiteral("Zoom in"));
    m_zoomOut->setObjectName(QStringLiteral("mapZoomOut"));
    m_zoomOut->setText(QStringLiteral("\u2212"));
    m_zoomOut->setToolTip(QStringLiteral("Zoom out"));
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoomAt(1, QPointF(width() / 2.0, height() / 2.0)); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoomAt(-1, QPointF(width() / 2.0, height() / 2.0)); });

    // Set directly, without viewChanged(): the resize event that comes before the first showing
    // asks for the tiles.
    m_center = tile_math::project(0, 0, m_zoom);
}

MapView::~MapView()
{
    // Nothing may arrive for a view that is gone.
    for (QNetworkReply *reply : std::as_const(m_inFlight)) {
        // Disconnecting comes first because abort() emits finished, which would otherwise run
        // tileArrived on a view being destroyed and change m_inFlight during this loop.
        reply->disconnect(this);
        reply->abort();
    }
}

// Packs a tile into one number: y from bit 0, x from bit 29, zoom from bit 58. Zoom 3, x 5, y 2
// gives 3 * 2^58 + 5 * 2^29 + 2. Keys stay distinct while x and y are below 2^29, so a column must
// go through wrapX first; a negative one would spill into the zoom bits.
quint64 MapView::keyOf(int zoom, int x, int y)
{
    return (quint64(zoom) << 58) | (quint64(quint32(x)) << 29) | quint64(quint32(y));
}

void MapView::moveTo(double lat, double lng, int zoom)
{
    if (!tile_math::isValidPosition(lat, lng))
        return;
    const int newZoom = tile_math::clampZoom(zoom);
    // Marker positions depend on the zoom but not on the centre, so a plain move can keep them.
    const bool zoomChanged = newZoom != m_zoom;
    m_zoom = newZoom;
    m_center = tile_math::project(lat, lng, m_zoom);
    if (zoomChanged)
        reproject();
    viewChanged();
}

tile_math::LatLng MapView::center() const
{
    return tile_math::unproject(m_center, m_zoom);
}

void MapView::panBy(QPointF pixels)
{
    const double size = tile_math::worldSize(m_zoom);
    // Sideways the centre wraps round the world; up and down it stops at the edges. fmod keeps the
    // sign, hence the correction: in a world 1024 wide, a centre at 10 panned by -96 gives -86 and
    // then 938.
    double x = std::fmod(m_center.x() + pixels.x(), size);
    if (x < 0)
        x += size;
    const double y = std::clamp(m_center.y() + pixels.y(), 0.0, size);
    m_center = QPointF(x, y);
    viewChanged();
}

void MapView::zoomAt(int steps, QPointF screenPoint)
{
    const int newZoom = tile_math::clampZoom(m_zoom + steps);
    if (newZoom == m_zoom)
        return;
    // The world point under the cursor stays under it.
    const QPointF offset = screenPoint - QPointF(width() / 2.0, height() / 2.0);
    // World pixels double with a zoom step: 2 for one step in, 0.5 for one step out. Taken from
    // the clamped zoom, so it matches the step really made.
    const double factor = std::ldexp(1.0, newZoom - m_zoom);
    // With the centre at 500 and the cursor 100 to its right, world point 600 lies under the
    // cursor. One step in moves that point to 1200 and the centre to 1100, and 1100 + 100 is 1200
    // again.
    const QPointF under = (m_center + offset) * factor;
    m_zoom = newZoom;
    m_center = under - offset;
    const double size = tile_math::worldSize(m_zoom);
    // Near the top or bottom edge this limit wins over keeping the point under the cursor.
    m_center.setY(std::clamp(m_center.y(), 0.0, size));
    reproject();
    viewChanged();
}

// Replaces the whole list and leaves out markers with an invalid position. Sprites are drawn here
// once, at the current pixel ratio, so that paintEvent merely copies them; a changed label or icon
// needs a new call.
void MapView::setMarkers(const QList<MapMarker> &markers)
{
    m_markers.clear();
    const qreal ratio = devicePixelRatioF();
    for (const MapMarker &marker : markers) {
        if (!tile_math::isValidPosition(marker.lat, marker.lng))
            continue;
        Placed placed;
        placed.marker = marker;
        placed.sprite = spriteOf(marker, placed.anchor, ratio);
        m_markers.append(placed);
    }
    reproject();
    update();
}

// The position in widget coordinates, which may lie outside the visible area; none for an unknown
// id or a marker that setMarkers left out.
std::optional<QPointF> MapView::markerPoint(const QString &id) const
{
    for (const Placed &placed : m_markers) {
        if (placed.marker.id == id)
            return placed.world - topLeft();
    }
    return std::nullopt;
}

void MapView::reproject()
{
    for (Placed &placed : m_markers)
        placed.world = tile_math::project(placed.marker.lat, placed.marker.lng, m_zoom);
}

QPointF MapView::topLeft() const
{
    return m_center - QPointF(width() / 2.0, height() / 2.0);
}

void MapView::viewChanged()
{
    // Tiles are looked for once per turn of the event loop: a view shown and moved in one go asks
    // only for where it ends up.
    if (!m_lookupQueued) {
        m_lookupQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the lookup, so that a view change made during it can queue the next
            // one.
            m_lookupQueued = false;
            requestTiles();
            judgeAvailability();
            update();
        });
    }
    // Shows the new position with the tiles already in memory, without waiting for the lookup.
    update();
}

void MapView::requestTiles()
{
    if (!m_templateUsable || width() <= 0 || height() <= 0)
        return;
    const QPointF origin = topLeft();
    const int n = 1 << m_zoom;
    // Columns may run past both sides, where the world repeats, while rows are cut to 0..n-1.
    // floor matters left of the world: an origin of -100 belongs to column -1, but plain
    // conversion to int would give 0.
    const int x0 = int(std::floor(origin.x() / tile_math::kTileSize));
    const int x1 = int(std::floor((origin.x() + width()) / tile_math::kTileSize));
    const int y0 = std::max(0, int(std::floor(origin.y() / tile_math::kTileSize)));
    const int y1 = std::min(n - 1, int(std::floor((origin.y() + height()) / tile_math::kTileSize)));

    // The queue holds only what is on screen now, nearest the centre first.
    m_queue.clear();
    const QPointF middle = m_center / tile_math::kTileSize;
    QList<std::pair<double, Pending>> wanted;
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            const int x = wrapX(tx, m_zoom);
            const quint64 key = keyOf(m_zoom, x, ty);
            if (m_tiles.contains(key) || m_inFlight.contains(key))
                continue;
            if (const auto failed = m_failedAt.constFind(key);
                failed != m_failedAt.cend() && m_clock.elapsed() - *failed < kRetryAfterMs)
                continue;
            // A stored tile is decoded on the spot and needs no request. Bytes that do not decode
            // fall through and the tile is downloaded like a missing one.
            if (const std::optional<QByteArray> bytes = m_disk.read(m_zoom, x, ty)) {
                QPixmap pixmap;
                if (pixmap.loadFromData(*bytes)) {
                    m_tiles.insert(key, new QPixmap(std::move(pixmap)));
                    continue;
                }
            }
            // Measured from the middle of the tile with the unwrapped column, so a repeated tile
            // ranks by where it appears on screen. The squared distance sorts the same as the
            // distance itself.
            const double dx = tx + 0.5 - middle.x();
            const double dy = ty + 0.5 - middle.y();
            wanted.append({dx * dx + dy * dy, Pending{m_zoom, x, ty}});
        }
    }
    std::sort(wanted.begin(), wanted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : wanted)
        m_queue.append(entry.second);
    startNext();
}

void MapView::startNext()
{
    while (m_inFlight.size() < kMaxRequests && !m_queue.isEmpty()) {
        const Pending next = m_queue.takeFirst();
        const quint64 key = keyOf(next.zoom, next.x, next.y);
        // A view wider than the world queues the same tile more than once: at zoom 0, 600 pixels
        // show tile 0 in several columns. The later entries are dropped here.
        if (m_inFlight.contains(key) || m_tiles.contains(key))
            continue;
        QNetworkRequest request(tile_math::tileUrl(m_options.urlTemplate, next.zoom, next.x, next.y));
        request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = m_network->get(request);
        m_inFlight.insert(key, reply);
        // The tile's own zoom and position travel with the reply, because the view may have moved
        // on by the time it finishes.
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, key, next] { tileArrived(reply, key, next.zoom, next.x, next.y); });
    }
}

void MapView::tileArrived(QNetworkReply *reply, quint64 key, int zoom, int x, int y)
{
    reply->deleteLater();
    // Must come before the two calls below: judgeAvailability waits for m_inFlight to be empty,
    // and startNext counts it to find a free slot.
    m_inFlight.remove(key);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QPixmap pixmap;
    bool ok = false;
    // A 200 alone is not enough. The body must also decode as an image before it goes to disk, so
    // an HTML page sent in place of a tile counts as a failure and is not cached.
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        const QByteArray bytes = reply->readAll();
        ok = pixmap.loadFromData(bytes);
        if (ok)
            m_disk.write(zoom, x, y, bytes);
    }
    if (ok) {
        m_failedAt.remove(key);
        // The cache owns the pixmap from here on and deletes it when it makes room.
        m_tiles.insert(key, new QPixmap(std::move(pixmap)));
    } else {
        m_failedAt.insert(key, m_clock.elapsed());
        m_anyFailure = true;
    }
    judgeAvailability();
    startNext();
    // A late tile of another zoom is still stored, but nothing on screen changes.
    if (zoom == m_zoom)
        update();
    Q_EMIT tilesChanged();
}

// Counts places on screen, not distinct tiles: where a narrow world repeats, one loaded tile
// counts once for each column that shows it.
int MapView::visibleTilesLoaded() const
{
    const QPointF origin = topLeft();
    const int n = 1 << m_zoom;
    int count = 0;
    for (int ty = std::max(0, int(std::floor(origin.y() / 256))); ty <= std::min(n - 1, int(std::floor((origin.y() + height()) / 256))); ++ty) {
        for (int tx = int(std::floor(origin.x() / 256)); tx <= int(std::floor((origin.x() + width()) / 256)); ++tx) {
            if (m_tiles.contains(keyOf(m_zoom, wrapX(tx, m_zoom), ty)))
                ++count;
        }
    }
    return count;
}

// Switches between tiles and the plain grid, and touches the note just when the verdict changes.
// With a usable template, running requests hold the verdict back, so slow loading is not taken for
// failure.
void MapView::judgeAvailability()
{
    // A few missing tiles leave gaps; a view with failures and nothing to show is the plain grid.
    const bool unavailable = !m_templateUsable || (m_anyFailure && m_inFlight.isEmpty() && visibleTilesLoaded() == 0);
    if (unavailable == m_unavailable)
        return;
    m_unavailable = unavailable;
    m_note->setVisible(m_unavailable);
    update();
}

void MapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_note->adjustSize();
    m_note->move((width() - m_note->width()) / 2, 12);
    m_zoomIn->move(12, 12);
    m_zoomOut->move(12, 12 + m_zoomIn->height() + 6);
    // The centre stays put while the size changes, so the top left corner moves and new tiles may
    // come into view.
    viewChanged();
}

void MapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPointF origin = topLeft();
    const int n = 1 << m_zoom;
    const int x0 = int(std::floor(origin.x() / tile_math::kTileSize));
    const int x1 = int(std::floor((origin.x() + width()) / tile_math::kTileSize));
    const int y0 = int(std::floor(origin.y() / tile_math::kTileSize));
    const int y1 = int(std::floor((origin.y() + height()) / tile_math::kTileSize));

    painter.fillRect(rect(), m_unavailable ? kPlainGround : kGround);
    if (m_unavailable) {
        painter.setPen(QPen(kGridLine, 1));
        for (int tx = x0; tx <= x1 + 1; ++tx) {
            // The half pixel puts a line one pixel wide on the middle of a pixel instead of across
            // two.
            const double sx = std::round(tx * 256.0 - origin.x()) + 0.5;
            painter.drawLine(QPointF(sx, 0), QPointF(sx, height()));
        }
        for (int ty = y0; ty <= y1 + 1; ++ty) {
            const double sy = std::round(ty * 256.0 - origin.y()) + 0.5;
            painter.drawLine(QPointF(0, sy), QPointF(width(), sy));
        }
    } else {
        for (int ty = std::max(0, y0); ty <= std::min(n - 1, y1); ++ty) {
            for (int tx = x0; tx <= x1; ++tx) {
                // Looking a tile up also marks it as recently used, so tiles on screen outlast
                // others when the cache is full. A missing one leaves the ground colour.
                if (const QPixmap *tile = m_tiles.object(keyOf(m_zoom, wrapX(tx, m_zoom), ty))) {
                    const QPointF at(std::round(tx * 256.0 - origin.x()), std::round(ty * 256.0 - origin.y()));
                    painter.drawPixmap(QRectF(at, QSizeF(256, 256)), *tile, QRectF(tile->rect()));
                }
            }
        }
    }

    // Markers are tested by their position, not their sprite, so the area is wider than the
    // widget: to the sides and above for labels, below for a pin whose point is just under the
    // edge but whose head is visible.
    const QRectF view = QRectF(rect()).adjusted(-200, -60, 200, 80);
    const Placed *hovered = nullptr;
    for (const Placed &placed : std::as_const(m_markers)) {
        const QPointF at = placed.world - origin;
        if (!view.contains(at))
            continue;
        if (placed.marker.id == m_hovered) {
            hovered = &placed;
            continue;
        }
        painter.drawPixmap((at - placed.anchor).toPoint(), placed.sprite);
    }
    // The hovered marker on top of its neighbours.
    if (hovered)
        painter.drawPixmap((hovered->world - origin - hovered->anchor).toPoint(), hovered->sprite);

    if (!m_options.attribution.isEmpty()) {
        QFont small = font();
        small.setPixelSize(10);
        painter.setFont(small);
        const QRect box = QFontMetrics(small).boundingRect(m_options.attribution).adjusted(-5, -2, 5, 2);
        // boundingRect is placed relative to the text's baseline, so just its size is used, set
        // into the lower left corner.
        const QRect placedBox(QPoint(0, height() - box.height()), box.size());
        painter.fillRect(placedBox, QColor(255, 255, 255, 200));
        painter.setPen(QColor(0x55, 0x55, 0x55));
        painter.drawText(placedBox, Qt::AlignCenter, m_options.attribution);
    }
}

// Draws a marker into its own pixmap, icon or pin above and label below, and sets anchor to the
// spot that must lie on the map position. Sizes are logical pixels: without a label the sprite is
// 38 by 36, which at ratio 2 makes a pixmap of 76 by 72.
QPixmap MapView::spriteOf(const MapMarker &marker, QPointF &anchor, qreal ratio)
{
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QString label = metrics.elidedText(marker.label, Qt::ElideRight, kLabelMaxWidth);
    const int labelWidth = label.isEmpty() ? 0 : metrics.horizontalAdvance(label) + 12;
    const int labelHeight = label.isEmpty() ? 0 : metrics.height() + 4;
    const int width = std::max(kPinSize, labelWidth) + 4;
    const int height = kPinSize + (labelHeight ? labelHeight + 2 : 0) + 2;

    QPixmap sprite(QSize(width, height) * ratio);
    sprite.setDevicePixelRatio(ratio);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = width / 2.0;
    if (!marker.icon.isNull()) {
        const QSizeF size = marker.icon.deviceIndependentSize();
        // The icon stands on the line kPinSize, so its lower middle marks the position as the
        // pin's tip does. It fits when it is at most kPinSize high.
        painter.drawPixmap(QRectF(middle - size.width() / 2, kPinSize - size.height(), size.width(), size.height()),
                           marker.icon, QRectF(marker.icon.rect()));
    } else {
        // A pin: a round head over a point at the position.
        QPainterPath pin;
        const double r = kPinSize * 0.32;
        const QPointF head(middle, r + 2);
        pin.moveTo(middle, kPinSize);
        pin.cubicTo(middle - r * 0.4, kPinSize - r * 0.9, head.x() - r, head.y() + r * 0.9, head.x() - r, head.y());
        // From the left side (180 degrees) clockwise over the top to the right; a positive sweep
        // would run along the bottom.
        pin.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 180, -180);
        pin.cubicTo(head.x() + r, head.y() + r * 0.9, middle + r * 0.4, kPinSize - r * 0.9, middle, kPinSize);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(marker.color);
        painter.drawPath(pin);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(head, r * 0.42, r * 0.42);
    }
    if (labelWidth) {
        const QRectF box(middle - labelWidth / 2.0, kPinSize + 2, labelWidth, labelHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(marker.color);
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter, label);
    }
    anchor = QPointF(middle, kPinSize);
    return sprite;
}

// Tests the whole sprite rectangle, label and transparent corners included. The pointer leads into
// m_markers and must not be kept past setMarkers().
const MapView::Placed *MapView::markerAt(QPointF point) const
{
    const QPointF origin = topLeft();
    // The last drawn is on top: search from the end.
    for (auto it = m_markers.crbegin(); it != m_markers.crend(); ++it) {
        const QPointF corner = it->world - origin - it->anchor;
        const QRectF box(corner, it->sprite.deviceIndependentSize());
        if (box.contains(point))
            return &*it;
    }
    return nullptr;
}

// A press decides nothing yet: mouseMoveEvent may turn it into a drag, otherwise the release
// counts as a click.
void MapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position();
    m_lastDrag = event->position();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        if (!m_dragging && (event->position() - m_pressAt).manhattanLength() >= kDragSlop) {
            m_dragging = true;
            setCursor(Qt::ClosedHandCursor);
        }
        if (m_dragging) {
            // Last minus current, because the content follows the hand: dragging from 100 to 110
            // pans by -10. m_lastDrag still holds the press point on the first step, so the
            // distance covered before the drag began is not lost.
            panBy(m_lastDrag - event->position());
            m_lastDrag = event->position();
        }
        return;
    }
    const Placed *under = markerAt(event->position());
    const QString id = under ? under->marker.id : QString();
    // Acting on changes alone avoids a repaint and a new tooltip with every small move.
    if (id != m_hovered) {
        m_hovered = id;
        setCursor(under ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (under)
            QToolTip::showText(event->globalPosition().toPoint(), under->marker.label, this);
        else
            QToolTip::hideText();
        update();
    }
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // A drag that ends on a marker must not click it.
    if (m_dragging) {
        m_dragging = false;
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (const Placed *hit = markerAt(event->position()))
        Q_EMIT markerClicked(hit->marker.id);
}

void MapView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways scroll has no vertical part and does not zoom.
    if (delta == 0)
        return;
    zoomAt(delta > 0 ? 1 : -1, event->position());
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent *event)
{
    const QPointF middle(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    // Plus and equals share a key on many keyboards, as do minus and underscore, so zooming works
    // with or without Shift.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAt(1, middle);
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        zoomAt(-1, middle);
        break;
    case Qt::Key_Left:
        panBy({-kKeyPanPixels, 0});
        break;
    case Qt::Key_Right:
        panBy({kKeyPanPixels, 0});
        break;
    case Qt::Key_Up:
        panBy({0, -kKeyPanPixels});
        break;
    case Qt::Key_Down:
        panBy({0, kKeyPanPixels});
        break;
    default:
        // Returns before accept() below, so that keys the map does not use can go on to the parent
        // widget.
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void MapView::leaveEvent(QEvent *event)
{
    // No further move event comes once the cursor is outside, so the hovered marker is dropped
    // here and painted in its usual order again.
    if (!m_hovered.isEmpty()) {
        m_hovered.clear();
        update();
    }
    QWidget::leaveEvent(event);
}

} // namespace kestrel::maps
