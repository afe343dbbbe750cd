#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/jwt.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace kestrel::backend {

// Who a request runs as: the PostgreSQL role and the claims of its verified token.
struct Caller {
    QString role;        // anon, authenticated or service_role
    QJsonObject claims;
    QByteArray token;    // the bearer token the claims came from
    bool userToken = false; // the bearer was a user's access token, not the project key

    QString userId() const { return claims.value(QStringLiteral("sub")).toString(); }
    QString email() const { return claims.value(QStringLiteral("email")).toString(); }
};

enum class CallerFailure { None, MissingApiKey, InvalidApiKey, InvalidToken };

struct CallerResolution {
    CallerFailure failure = CallerFailure::None;
    jwt::Failure tokenFailure = jwt::Failure::None;
    Caller caller;
    bool ok() const { return failure == CallerFailure::None; }
};

// The roles a token may name; any other role is refused rather than switched to.
bool isRequestRole(const QString &role);

// The gateway's checks: the project key must be present (header or `apikey` query) and signed by
// us; the bearer token, when it is not the key itself, must verify and name a request role.
CallerResolution resolveCaller(const ApiRequest &request, const QByteArray &secret, qint64 nowSeconds, qint64 skewSeconds);


} // namespace kestrel::backend
