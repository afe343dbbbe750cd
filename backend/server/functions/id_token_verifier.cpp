/*
 * Checks ID tokens. verify() splits and decodes the token, checks the signature against a cached
 * certificate unless in emulator mode, and then tests the claims one by one, stopping at the first
 * that fails. certificate() refills that cache through the injected fetcher when it is stale or
 * lacks the key id, and tells a failed fetch apart from an unknown key. The mutex guards the cache
 * and stays held during a fetch, so other threads wait for the result, and a fetcher must not call
 * back into verify().
 */
#include "backend/server/functions/id_token_verifier.h"

#include "backend/server/core/jwt.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace kestrel::backend {

namespace {

// Used when the answer gave no max-age, or one of 0.
constexpr qint64 kDefaultKeyAgeSeconds = 3600;
constexpr qint64 kUnknownKeyRefetchSeconds = 60;
// Clocks of the provider and of this machine may disagree a little on iat and auth_time.
constexpr qint64 kClockSkewSeconds = 60;

bool rs256Valid(const QByteArray &certificatePem, const QByteArray &signedPart, const QByteArray &signature)
{
    // The BIO reads the PEM bytes in place, so they must stay alive until the certificate is
    // parsed.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size())),
                                                  &BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                            &X509_free);
    if (!certificate)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(X509_get_pubkey(certificate.get()), &EVP_PKEY_free);
    // The digest call below would accept other key types too, while RS256 means RSA.
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    // OpenSSL returns 0 or a negative value on failure, so only 1 counts as a match.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(signedPart.constData()), size_t(signedPart.size())) == 1;
}

// A claim that must be a number of seconds; absent or any other type is refused.
std::optional<qint64> secondsClaim(const QJsonObject &claims, const QString &name)
{
    const QJsonValue value = claims.value(name);
    // A quoted number such as "1700000000" is a string and fails here.
    if (!value.isDouble())
        return std::nullopt;
    return static_cast<qint64>(value.toDouble());
}

IdTokenCheck refused(const QString &reason)
{
    IdTokenCheck check;
    check.reason = reason;
    return check;
}

} // namespace

IdTokenVerifier::IdTokenVerifier(Settings settings, std::function<qint64()> nowSeconds, KeyFetcher fetcher)
    : m_settings(std::move(settings))
    , m_now(std::move(nowSeconds))
    , m_fetch(std::move(fetcher))
{
}

IdTokenCheck IdTokenVerifier::verify(const QByteArray &token) const
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return refused(QStringLiteral("not a JWT"));
    const std::optional<QJsonObject> header = jwt::decodeSegment(parts[0]);
    const std::optional<QJsonObject> claims = jwt::decodeSegment(parts[1]);
    if (!header || !claims)
        return refused(QStringLiteral("not a JWT"));

    if (!m_settings.emulator) {
        // The algorithm is fixed here and not taken from the token, so a header naming none or
        // HS256 stops before any key is fetched.
        if (header->value(QStringLiteral("alg")).toString() != QLatin1String("RS256"))
            return refused(QStringLiteral("algorithm is not RS256"));
        const QString keyId = header->value(QStringLiteral("kid")).toString();
        if (keyId.isEmpty())
            return refused(QStringLiteral("no key id"));
        // Strict decoding: a stray character makes the result false, where the default would skip
        // it.
        const auto signature = QByteArray::fromBase64Encoding(parts[2], QByteArray::Base64UrlEncoding |
                                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!signature || signature.decoded.isEmpty())
            return refused(QStringLiteral("no signature"));
        bool unavailable = false;
        const std::optional<QByteArray> pem = certificate(keyId, &unavailable);
        if (!pem) {
            if (unavailable) {
                IdTokenCheck check;
                check.result = IdTokenCheck::Result::KeysUnavailable;
                return check;
            }
            return refused(QStringLiteral("unknown key id"));
        }
        // The signature covers the encoded text as received; decoding and encoding the JSON again
        // could change the bytes.
        if (!rs256Valid(*pem, parts[0] + '.' + parts[1], *signature))
            return refused(QStringLiteral("bad signature"));
    }

    const qint64 now = m_now();
    const QString issuer = QStringLiteral("https://securetoken.google.com/") + m_settings.projectId;
    // An absent aud reads as an empty string, which would equal an empty project id, so with that
    // setting no token passes.
    if (m_settings.projectId.isEmpty() || claims->value(QStringLiteral("aud")).toString() != m_settings.projectId)
        return refused(QStringLiteral("wrong audience"));
    if (claims->value(QStringLiteral("iss")).toString() != issuer)
        return refused(QStringLiteral("wrong issuer"));
    const auto exp = secondsClaim(*claims, QStringLiteral("exp"));
    // No skew is granted for expiry: at 1000, an exp of 1000 is refused. For iat below, 1060
    // passes and 1061 does not.
    if (!exp || *exp <= now)
        return refused(QStringLiteral("expired or no expiry"));
    const auto iat = secondsClaim(*claims, QStringLiteral("iat"));
    if (!iat || *iat > now + kClockSkewSeconds)
        return refused(QStringLiteral("issued in the future or no issue time"));
    const auto authTime = secondsClaim(*claims, QStringLiteral("auth_time"));
    if (!authTime || *authTime > now + kClockSkewSeconds)
        return refused(QStringLiteral("signed in in the future or no sign-in time"));
    const QJsonValue subject = claims->value(QStringLiteral("sub"));
    if (!subject.isString() || subject.toString().isEmpty() || subject.toString().size() > 128)
        return refused(QStringLiteral("no subject"));

    IdTokenCheck check;
    check.result = IdTokenCheck::Result::Valid;
    check.subject = subject.toString();
    return check;
}

std::optional<QByteArray> IdTokenVerifier::certificate(const QString &keyId, bool *unavailable) const
{
    std::lock_guard lock(m_mutex);
    const qint64 now = m_now();
    const bool stale = m_certificates.isEmpty() || now >= m_keysExpireAt;
    const bool unknown = !m_certificates.contains(keyId);
    const bool mayRefetch = m_lastFetchAt < 0 || now - m_lastFetchAt >= kUnknownKeyRefetchSeconds;
    if (stale || (unknown && mayRefetch)) {
        const KeySet keys = m_fetch(m_settings.keysUrl, m_settings.timeoutMs);
        // Set after a failed fetch as well, so while the cached set is fresh, unknown ids wait out
        // the minute again.
        m_lastFetchAt = now;
        if (!keys.certificates.isEmpty()) {
            // The whole set is replaced, so keys the provider has withdrawn stop working. A
            // max-age of 21600 fetched at 1000 expires at 22600.
            m_certificates = keys.certificates;
            m_keysExpireAt = now + (keys.maxAgeSeconds > 0 ? keys.maxAgeSeconds : kDefaultKeyAgeSeconds);
        } else if (stale) {
            // Expired keys are not used as a fallback. If the set is still fresh, a failed fetch
            // keeps it and the id simply stays unknown.
            m_certificates.clear();
            *unavailable = true;
            return std::nullopt;
        }
    }
    const auto it = m_certificates.constFind(keyId);
    if (it == m_certificates.constEnd())
        return std::nullopt;
    return *it;
}

IdTokenVerifier::KeySet IdTokenVerifier::fetchOverHttp(const QString &url, int timeoutMs)
{
    KeySet keys;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(timeoutMs);
    QNetworkAccessManager manager;
    QEventLoop loop;
    QNetworkReply *reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer is bound to the reply, so deleting the reply cancels it.
    QTimer::singleShot(timeoutMs + 1000, reply, &QNetworkReply::abort);
    // If the reply had already finished, quit() would have come before exec() and the loop would
    // not end.
    if (!reply->isFinished())
        loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QByteArray cacheControl = reply->rawHeader("Cache-Control");
    delete reply;
    if (status != 200) {
        qWarning("kestrel_backend: identity provider keys could not be fetched (HTTP %d)", status);
        return keys;
    }
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            keys.certificates.insert(it.key(), it.value().toString().toUtf8());
    }
    // From "public, max-age=19800" this takes 19800; without a match the age stays 0 and
    // certificate() falls back to an hour.
    static const QRegularExpression maxAge(QStringLiteral("max-age=(\\d+)"));
    const QRegularExpressionMatch match = maxAge.match(QString::fromLatin1(cacheControl));
    if (match.hasMatch())
        keys.maxAgeSeconds = match.captured(1).toLongLong();
    return keys;
}

} // namespace kestrel::backend
