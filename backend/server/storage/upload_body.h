#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/body_spool.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel::backend {

// What an upload carries, from either form the client sends: the raw bytes with their headers, or
// multipart/form-data with the file under any field name and `cacheControl`/`metadata` fields.
struct UploadBody {
    static constexpr qsizetype kMaxBytes = 50 * 1024 * 1024;

    QByteArray bytes;                      // empty when the bytes are in `spool`
    std::shared_ptr<BodySpool> spool;
    QByteArray contentType;
    QByteArray cacheControl;               // as replayed on download: `max-age=N` or `no-cache`
    std::optional<QJsonObject> userMetadata;

    qint64 size() const { return spool ? spool->size() : bytes.size(); }
    QByteArray md5() const;

    // Throws the storage error for a body that is too large or malformed.
    static UploadBody fromRequest(const ApiRequest &request);
};

} // namespace kestrel::backend
