#pragma once

#include "backend/server/db/pg_connection.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel::backend {

struct ListRequest;

struct BucketRow {
    QString id;
    bool isPublic = false;
    std::optional<qint64> fileSizeLimit;
    QStringList allowedMimeTypes;
};

struct ObjectRow {
    QString id;
    QString version;
    QJsonObject metadata;
    QByteArray infoJson; // the row as the info endpoint shows it
};

struct NewObjectBody {
    QString version;
    QJsonObject metadata;
    std::optional<QJsonObject> userMetadata;
    QString ownerId; // the caller's user id, or empty
};

// The statements on storage.buckets and storage.objects. Each runs on the connection it is given,
// inside the caller's transaction, so the row-level security policies decide what it reaches.
class ObjectRepository {
public:
    static std::optional<BucketRow> findBucket(PgConnection &connection, const QString &bucketId);
    static std::optional<ObjectRow> find(PgConnection &connection, const QString &bucketId, const QString &name);
    // The same, locking the row for an overwrite.
    static std::optional<ObjectRow> findForUpdate(PgConnection &connection, const QString &bucketId, const QString &name);
    static void insert(PgConnection &connection, const QString &bucketId, const QString &name, const QString &id,
                       const NewObjectBody &body);
    // False when the row was not updated (the policies hide it).
    static bool update(PgConnection &connection, const QString &id, const NewObjectBody &body);

    struct Removed {
        QByteArray rowsJson;
        QList<QPair<QString, QString>> files; // id, version
    };
    static Removed remove(PgConnection &connection, const QString &bucketId, const QStringList &names);
    static QSet<QString> existing(PgConnection &connection, const QString &bucketId, const QStringList &names);
    static QByteArray list(PgConnection &connection, const QString &bucketId, const ListRequest &request);
};

} // namespace kestrel::backend
