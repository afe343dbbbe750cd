#pragma once

#include "backend/server/auth/auth_store.h"
#include "backend/server/auth/session_issuer.h"
#include "backend/server/core/service.h"

#include <QJsonObject>

namespace kestrel::backend::auth {

// /auth/v1: sign-up, password and refresh grants, the signed-in user, sign-out and recovery, in
// the auth service's own request and answer shapes.
class AuthService final : public Service {
public:
    explicit AuthService(const ServerContext &context);

    ApiResponse handle(const ApiRequest &request, const QString &subPath) override;
    BodyPlan bodyPlan(const ApiRequest &request, const QString &subPath) const override;

private:
    // The signed-in caller of /user and /logout: the user and session its access token names.
    struct Session {
        QString userId;
        QString sessionId;
    };

    ApiResponse signUp(const ApiRequest &request) const;
    ApiResponse token(const ApiRequest &request) const;
    ApiResponse passwordGrant(const ApiRequest &request, const QJsonObject &body) const;
    ApiResponse refreshGrant(const ApiRequest &request, const QJsonObject &body) const;
    ApiResponse getUser(const ApiRequest &request) const;
    ApiResponse updateUser(const ApiRequest &request) const;
    ApiResponse logout(const ApiRequest &request) const;
    ApiResponse recover(const ApiRequest &request) const;
    ApiResponse settings(const ApiRequest &request) const;

    Session requireSession(const ApiRequest &request) const;
    ApiResponse sessionAnswer(const ApiRequest &request, const SessionGrant &grant) const;

    const ServerContext &m_context;
    SessionIssuer m_issuer;
};

} // namespace kestrel::backend::auth
