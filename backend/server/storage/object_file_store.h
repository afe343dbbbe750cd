#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace kestrel::backend {

class BodySpool;

// Object bodies on disk. A body's file is named by its bucket, its object id and its version (both
// UUIDs made by the server), never by the object's name, so no name can reach outside the root.
// Every write goes to a new version, so a failed transaction never damages the body in use.
class ObjectFileStore {
public:
    explicit ObjectFileStore(QString root);

    bool isConfigured() const { return !m_root.isEmpty(); }
    // Writes atomically; false (and nothing left behind) on failure.
    bool write(const QString &bucketId, const QString &objectId, const QString &version, const QByteArray &bytes) const;
    // A new file in the bucket's folder to receive an upload's bytes as they arrive; null when it
    // cannot be made.
    std::shared_ptr<BodySpool> openSpool(const QString &bucketId) const;
    // Moves a finished spool into place as the body's file (same folder, so the rename is atomic).
    bool adopt(BodySpool &spool, const QString &bucketId, const QString &objectId, const QString &version) const;
    std::optional<QByteArray> read(const QString &bucketId, const QString &objectId, const QString &version) const;
    void remove(const QString &bucketId, const QString &objectId, const QString &version) const;

private:
    // Empty when the id or version is not a UUID.
    QString filePath(const QString &bucketId, const QString &objectId, const QString &version) const;

    QString m_root;
};

} // namespace kestrel::backend
