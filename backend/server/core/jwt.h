#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel::backend {

// HS256 JSON Web Tokens, the kind the hosted service signs with its project secret.
namespace jwt {

enum class Failure { None, Malformed, BadAlgorithm, BadSignature, Expired, NotYetValid };

struct Verified {
    Failure failure = Failure::None;
    QJsonObject claims;
    bool ok() const { return failure == Failure::None; }
};

// How far past exp (or before nbf) a token is still taken, for clocks that disagree a little.
inline constexpr qint64 kDefaultClockSkewSeconds = 30;

QByteArray sign(const QJsonObject &claims, const QByteArray &secret);

// A token's header or claims segment: base64url JSON holding an object; none when it is not.
std::optional<QJsonObject> decodeSegment(const QByteArray &segment);

// Checks the header names HS256 (anything else, "none" above all, is refused), the signature,
// and exp/nbf against the clock, allowing skewSeconds either way.
Verified verify(const QByteArray &token, const QByteArray &secret, qint64 nowSeconds, qint64 skewSeconds);

// The user-facing reason, worded as the hosted service words it.
QString describe(Failure failure);

} // namespace jwt
} // namespace kestrel::backend
