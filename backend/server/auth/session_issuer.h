#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/service.h"

#include <QJsonObject>
#include <QString>

namespace kestrel::backend::auth {

// What the database hands back when it opens or renews a session.
struct SessionGrant {
    QJsonObject user;     // the user object as the service returns it
    QString sessionId;
    QString refreshToken; // the new, unused refresh token
    qint64 signedInAt = 0; // when the session began (seconds), for the `amr` claim
};

// Signs the access token for a grant and wraps it in the session object of the token endpoints.
class SessionIssuer {
public:
    explicit SessionIssuer(const ServerContext &context);

    QJsonObject session(const ApiRequest &request, const SessionGrant &grant) const;
    QJsonObject accessTokenClaims(const ApiRequest &request, const SessionGrant &grant, qint64 now) const;

private:
    const ServerContext &m_context;
};

} // namespace kestrel::backend::auth
