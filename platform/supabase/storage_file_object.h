#pragma once

#include <QJsonObject>
#include <QString>

namespace kestrel::supabase {

// One entry of a bucket listing, or one object row that a removal returns. Folders in a listing
// have only a name. Timestamps are the server's ISO 8601 text.
struct FileObject {
    QString name;
    QString id;
    QString bucketId;
    QString owner;
    QString updatedAt;
    QString createdAt;
    QString lastAccessedAt;
    // eTag, size, mimetype, cacheControl, lastModified, contentLength, httpStatusCode
    QJsonObject metadata;

    bool isFolder() const { return id.isEmpty(); }

    static FileObject fromJson(const QJsonObject &json);
};

} // namespace kestrel::supabase
