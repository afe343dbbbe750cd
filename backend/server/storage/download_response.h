#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/api_response.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace kestrel::backend {

// The answer to a download: the stored body with the headers kept at upload (type, cache control,
// ETag, Last-Modified), a 304 for a matching If-None-Match, a 206 for one byte range, and an
// attachment disposition when `?download` asks for one.
class DownloadResponse {
public:
    // metadata is the object's stored metadata; bytes is nothing for a HEAD request.
    static ApiResponse build(const ApiRequest &request, const QJsonObject &metadata, const QString &objectName,
                             const std::optional<QByteArray> &bytes);

private:
    static QByteArray httpDate(const QString &isoTimestamp);
    static QByteArray attachmentHeader(const QString &fileName);
};

} // namespace kestrel::backend
