/*
 * Signs and verifies HS256 tokens. verify asks the signature cache first; on a miss it checks
 * form, algorithm and signature in that order, and stores the claims once the signature holds.
 * Both paths end in checkTimes, because a cached token can expire between two uses. The cache is
 * shared by all threads and guarded by its own lock.
 */
#include "backend/server/core/jwt.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include <mutex>
#include <shared_mutex>

namespace kestrel::backend::jwt {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray hmac(const QByteArray &data, const QByteArray &secret)
{
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
}

// Constant-time so the signature check does not leak how much of a guess was right.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Leaving early here tells nothing new: an HMAC-SHA256 is 32 bytes long for any token.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differences are gathered with OR and the loop runs to the end, so its time does not depend
    // on where the first wrong byte is.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Tokens whose signature has already been checked, with their claims. Every request carries the
// project key and usually the same access token, and checking a signature again (an HMAC and two
// JSON parses) was most of a request's own work. An entry is found only for the same token bytes
// under the same secret, so it stands for exactly the check it saves; exp and nbf are still
// checked on every use. Bounded: when full it is emptied.
class SignatureCache {
public:
    std::optional<QJsonObject> find(const QByteArray &token, const QByteArray &secret) const
    {
        // Readers share the lock. The claims are returned as a copy, since a reference into the
        // hash could be invalidated by an insert once the lock is gone.
        std::shared_lock lock(m_mutex);
        const auto it = m_entries.constFind(token);
        if (it == m_entries.constEnd() || it->secret != secret)
            return std::nullopt;
        return it->claims;
    }

    void insert(const QByteArray &token, const QByteArray &secret, const QJsonObject &claims)
    {
        std::unique_lock lock(m_mutex);
        // Emptying the whole cache costs no more than checking the signatures again on next use,
        // and needs no record of which entry is oldest.
        if (m_entries.size() >= kMaxEntries)
            m_entries.clear();
        m_entries.insert(token, Entry{secret, claims});
    }

private:
    static constexpr qsizetype kMaxEntries = 4096;
    struct Entry {
        QByteArray secret;
        QJsonObject claims;
    };
    mutable std::shared_mutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
};

SignatureCache &signatureCache()
{
    // A function-local static is set up once, on first use, even when several threads arrive
    // together.
    static SignatureCache cache;
    return cache;
}

Failure checkTimes(const QJsonObject &claims, qint64 nowSeconds, qint64 skewSeconds)
{
    const QJsonValue exp = claims.value(QStringLiteral("exp"));
    // A token without exp does not expire, but an exp that is not a number counts as expired. With
    // exp 1000 and a skew of 30, second 1030 still passes and 1031 does not.
    if (!exp.isUndefined() && (!exp.isDouble() || static_cast<qint64>(exp.toDouble()) + skewSeconds < nowSeconds))
        return Failure::Expired;
    const QJsonValue nbf = claims.value(QStringLiteral("nbf"));
    // The mirror case: with nbf 1000 and a skew of 30, second 970 passes and 969 is too early. An
    // nbf that is not a number is ignored.
    if (nbf.isDouble() && static_cast<qint64>(nbf.toDouble()) - skewSeconds > nowSeconds)
        return Failure::NotYetValid;
    return Failure::None;
}

} // namespace

std::optional<QJsonObject> decodeSegment(const QByteArray &part)
{
    // Without the abort flag Qt skips invalid characters, and a damaged segment could still decode
    // to something.
    const auto decoded = QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding |
                                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray sign(const QJsonObject &claims, const QByteArray &secret)
{
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kBase64Url);
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
    // The signature covers the encoded text, dot included, and verify rebuilds the same input from
    // the first two parts.
    const QByteArray signingInput = header + '.' + payload;
    return signingInput + '.' + hmac(signingInput, secret).toBase64(kBase64Url);
}

Verified verify(const QByteArray &token, const QByteArray &secret, qint64 nowSeconds, qint64 skewSeconds)
{
    Verified result;
    // An empty secret skips the cache and is refused at the signature check below.
    if (auto cached = secret.isEmpty() ? std::nullopt : signatureCache().find(token, secret)) {
        result.failure = checkTimes(*cached, nowSeconds, skewSeconds);
        // Claims are handed out only on success; a failed result holds an empty object.
        if (result.ok())
            result.claims = std::move(*cached);
        return result;
    }
    const QList<QByteArray> parts = token.split('.');
    // An empty third part gets through here and fails later, as its 0 bytes cannot match a 32-byte
    // HMAC.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty()) {
        result.failure = Failure::Malformed;
        return result;
    }
    const auto header = decodeSegment(parts[0]);
    const auto claims = decodeSegment(parts[1]);
    if (!header || !claims) {
        result.failure = Failure::Malformed;
        return result;
    }
    if (header->value(QStringLiteral("alg")).toString() != QLatin1String("HS256")) {
        result.failure = Failure::BadAlgorithm;
        return result;
    }
    const auto signature = QByteArray::fromBase64Encoding(parts[2], QByteArray::Base64UrlEncoding |
                                                                        QByteArray::AbortOnBase64DecodingErrors);
    // The HMAC is taken over the segments as sent. Writing the parsed JSON out again could change
    // spacing or key order and so break a good signature.
    if (!signature || secret.isEmpty() || !sameBytes(*signature, hmac(parts[0] + '.' + parts[1], secret))) {
        result.failure = Failure::BadSignature;
        return result;
    }
    // Stored before the time check, since an entry vouches for the signature alone. Tokens that
    // failed an earlier check never get here, so they cannot push out good entries.
    signatureCache().insert(token, secret, *claims);
    result.failure = checkTimes(*claims, nowSeconds, skewSeconds);
    if (result.ok())
        result.claims = *claims;
    return result;
}

QString describe(Failure failure)
{
    switch (failure) {
    case Failure::None: return {};
    case Failure::Malformed: return QStringLiteral("Expected 3 parts in JWT; got a malformed token");
    case Failure::BadAlgorithm: return QStringLiteral("Wrong or insecure JWT algorithm");
    case Failure::BadSignature: return QStringLiteral("JWSInvalidSignature");
    case Failure::Expired: return QStringLiteral("JWT expired");
    case Failure::NotYetValid: return QStringLiteral("JWT not yet valid");
    }
    // Reached only by a value outside the enum; the switch has no default, which lets the compiler
    // warn when a new failure is left out.
    return {};
}

} // namespace kestrel::backend::jwt
