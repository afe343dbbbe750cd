#pragma once

#include "platform/supabase/http_gateway.h"
#include "platform/supabase/storage_file_object.h"
#include "platform/supabase/storage_options.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace kestrel::supabase {

// The objects of one bucket (`storage().from(bucket)`). A small value: every call keeps its own
// copy, so the task may outlive the object it was started from. Failures are StorageException
// (status = HTTP status, code = the body's statusCode, details = its short error name),
// TransportException or TimeoutException.
class StorageBucket {
public:
    StorageBucket(HttpGateway &gateway, QString bucketId, std::chrono::milliseconds timeout);

    const QString &bucketId() const { return m_bucketId; }

    // POST with x-upsert: without upsert an existing path fails with code "409".
    QCoro::Task<UploadResult> upload(const QString &path, const QByteArray &bytes,
                                     const FileOptions &options = {}) const;
    // PUT: replaces the object at the path.
    QCoro::Task<UploadResult> update(const QString &path, const QByteArray &bytes,
                                     const FileOptions &options = {}) const;
    // The objects that were removed; paths that named nothing are left out.
    QCoro::Task<QList<FileObject>> remove(const QStringList &paths) const;
    // The direct children of the folder `prefix` (no trailing slash).
    QCoro::Task<QList<FileObject>> list(const QString &prefix = {}, const SearchOptions &options = {}) const;
    QCoro::Task<QByteArray> download(const QString &path) const;
    // An absolute link that anyone holding it can fetch without credentials until it expires.
    QCoro::Task<QString> createSignedUrl(const QString &path, int expiresInSeconds) const;
    // The link of an object in a public bucket; no request is made.
    QString getPublicUrl(const QString &path) const;

private:
    // "/storage/v1<route><bucket>" and "/storage/v1<route><bucket>/<path>", percent-encoded.
    QString bucketPath(const QString &route) const;
    QString objectPath(const QString &route, const QString &path) const;
    QCoro::Task<UploadResult> store(const QByteArray &method, const QString &path, const QByteArray &bytes,
                                    const FileOptions &options) const;

    HttpGateway *m_gateway;
    QString m_bucketId;
    std::chrono::milliseconds m_timeout;
};

} // namespace kestrel::supabase
