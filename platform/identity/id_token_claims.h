#pragma once

#include <QJsonObject>
#include <QString>

namespace kestrel::identity {

// The payload of a JWT ID token, read without checking its signature: only for showing the client
// what the provider has just told it (e-mail, verified flag), never to trust a token from elsewhere.
// Gives an empty object for text that is not a JWT.
QJsonObject idTokenClaims(const QString &idToken);

} // namespace kestrel::identity
