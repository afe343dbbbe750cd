/*
 * Keeps map tiles as PNG files on disk and holds their total size under a byte limit. A read goes
 * straight to the tile's file, while a write replaces that file, updates the running total and
 * trims once the total passes the limit. The total is unknown until the first write or size query,
 * which walks the folder to find it. Tiles are stored per template, but counting and trimming
 * cover the whole root, so all templates share one limit.
 */
#include "platform/maps/tile_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace kestrel::maps {

TileDiskCache::TileDiskCache(QString folder, const QString &urlTemplate, qint64 maxBytes)
    : m_root(std::move(folder))
    , m_maxBytes(maxBytes)
{
    // With no root, m_folder stays empty too, and that is what read and write test to do nothing.
    if (m_root.isEmpty())
        return;
    // One folder per server: a changed template never serves another server's tiles.
    const QByteArray digest = QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    m_folder = m_root + QLatin1Char('/') + QString::fromLatin1(digest);
}

QString TileDiskCache::pathOf(int zoom, int x, int y) const
{
    return QStringLiteral("%1/%2/%3/%4.png").arg(m_folder).arg(zoom).arg(x).arg(y);
}

std::optional<QByteArray> TileDiskCache::read(int zoom, int x, int y) const
{
    if (m_folder.isEmpty())
        return std::nullopt;
    QFile file(pathOf(zoom, x, y));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Age runs from the file's last write, so storing a tile again renews it.
    const QDateTime written = QFileInfo(file).lastModified();
    if (written.secsTo(QDateTime::currentDateTime()) > std::chrono::seconds(m_freshness).count())
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

void TileDiskCache::write(int zoom, int x, int y, const QByteArray &bytes)
{
    if (m_folder.isEmpty() || bytes.isEmpty() || bytes.size() > m_maxBytes)
        return;
    const QString path = pathOf(zoom, x, y);
    // Taken before the commit replaces the file: putting 12 KB over 10 KB must add only 2 KB.
    const qint64 before = QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    // Written whole or not at all: a reader never sees half a tile.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return;
    // A first scan runs after the commit and so already counts this tile; adding its size as well
    // would count it twice.
    if (!m_bytes)
        scan();
    else
        *m_bytes += bytes.size() - before;
    if (*m_bytes > m_maxBytes)
        trim();
}

qint64 TileDiskCache::bytesHeld()
{
    if (!m_bytes)
        scan();
    return m_bytes.value_or(0);
}

void TileDiskCache::scan()
{
    qint64 total = 0;
    if (!m_root.isEmpty()) {
        QDirIterator it(m_root, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            total += it.fileInfo().size();
        }
    }
    m_bytes = total;
}

void TileDiskCache::trim()
{
    struct Entry {
        QString path;
        QDateTime written;
        qint64 size;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    QDirIterator it(m_root, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.push_back({info.filePath(), info.lastModified(), info.size()});
        total += info.size();
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.written < b.written; });
    // Down to three quarters, so the next writes do not trim again at once.
    const qint64 target = m_maxBytes / 4 * 3;
    // With a limit of 100 and four files of 30, the target is 75: the two oldest go, leaving 60. A
    // file that can't be removed stays in the total.
    for (const Entry &entry : entries) {
        if (total <= target)
            break;
        if (QFile::remove(entry.path))
            total -= entry.size;
    }
    m_bytes = total;
}

} // namespace kestrel::maps
