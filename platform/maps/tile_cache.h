#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace kestrel::maps {

// Tiles kept on disk between runs, one file per tile under a folder of the tile server's template,
// bounded in bytes: when a write takes it over the bound, the least recently written files go first.
// Tiles older than the freshness window are not served (the server is asked again).
class TileDiskCache {
public:
    static constexpr qint64 kDefaultMaxBytes = 64LL * 1024 * 1024;

    // An empty folder disables the cache.
    TileDiskCache(QString folder, const QString &urlTemplate, qint64 maxBytes = kDefaultMaxBytes);

    std::optional<QByteArray> read(int zoom, int x, int y) const;
    void write(int zoom, int x, int y, const QByteArray &bytes);

    // The bytes held by every template's tiles under the folder (it is scanned on first need).
    qint64 bytesHeld();
    QString folder() const { return m_root; }

    void setFreshness(std::chrono::hours freshness) { m_freshness = freshness; }

private:
    QString pathOf(int zoom, int x, int y) const;
    void scan();
    void trim();

    QString m_root;
    QString m_folder;
    qint64 m_maxBytes;
    std::chrono::hours m_freshness{24 * 30};
    std::optional<qint64> m_bytes;
};

} // namespace kestrel::maps
