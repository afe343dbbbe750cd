#pragma once

#include "backend/server/core/jwt.h"

#include <QByteArray>
#include <QString>

namespace kestrel::backend {

// Time-limited download links: an HS256 token whose `url` claim names exactly one object.
class SignedUrl {
public:
    // The link as the client expects it: `/object/sign/{bucket}/{path}?token=...`, path not encoded.
    static QString make(const QByteArray &secret, const QString &bucketId, const QString &name, qint64 nowSeconds,
                        qint64 expiresInSeconds);

    // None when the token is ours, unexpired (to the second, no skew allowance) and for this object.
    static jwt::Failure check(const QByteArray &token, const QByteArray &secret, const QString &bucketId,
                              const QString &name, qint64 nowSeconds);
};

} // namespace kestrel::backend
