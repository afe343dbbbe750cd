/*
 * Reads the claims out of a token's middle part, without verifying anything.
 */
#include "platform/identity/id_token_claims.h"

#include <QByteArray>
#include <QJsonDocument>

namespace kestrel::identity {

QJsonObject idTokenClaims(const QString &idToken)
{
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    // JWT parts are base64url without padding. A bad character gives an empty object, as does a
    // payload that is not a JSON object.
    const auto decoded = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return QJsonDocument::fromJson(*decoded).object();
}

} // namespace kestrel::identity
