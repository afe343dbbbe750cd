/*
 * Makes and checks download links that carry their own permission as a signed token. Both
 * directions build the `url` claim with urlClaim(), so a token for photos/a.png fails for any
 * other path. Nothing is stored: a link is valid as long as its signature, expiry and path hold.
 */
#include "backend/server/storage/signed_url.h"

#include <QJsonObject>

namespace kestrel::backend {

namespace {

QString urlClaim(const QString &bucketId, const QString &name)
{
    return bucketId + QLatin1Char('/') + name;
}

} // namespace

QString SignedUrl::make(const QByteArray &secret, const QString &bucketId, const QString &name, qint64 nowSeconds,
                        qint64 expiresInSeconds)
{
    const QJsonObject claims{{QStringLiteral("url"), urlClaim(bucketId, name)},
                             {QStringLiteral("iat"), nowSeconds},
                             {QStringLiteral("exp"), nowSeconds + expiresInSeconds}};
    // The two-argument arg() fills both places in one pass, so a "%2" inside an object name is
    // left alone.
    return QStringLiteral("/object/sign/%1?token=%2")
        .arg(urlClaim(bucketId, name), QString::fromLatin1(jwt::sign(claims, secret)));
}

jwt::Failure SignedUrl::check(const QByteArray &token, const QByteArray &secret, const QString &bucketId,
                              const QString &name, qint64 nowSeconds)
{
    // No skew allowance: a link must stop working the moment it expires.
    const jwt::Verified verified = jwt::verify(token, secret, nowSeconds, 0);
    if (!verified.ok())
        return verified.failure;
    const QJsonValue exp = verified.claims.value(QStringLiteral("exp"));
    // A missing or non-numeric exp counts as expired, and so does the exact second: exp 1060 is
    // refused at 1060 and accepted at 1059.
    if (!exp.isDouble() || static_cast<qint64>(exp.toDouble()) <= nowSeconds)
        return jwt::Failure::Expired;
    if (verified.claims.value(QStringLiteral("url")).toString() != urlClaim(bucketId, name))
        return jwt::Failure::BadSignature;
    return jwt::Failure::None;
}

} // namespace kestrel::backend
