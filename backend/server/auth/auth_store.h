#pragma once

#include "backend/server/auth/session_issuer.h"
#include "backend/server/core/api_request.h"
#include "backend/server/core/service.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace kestrel::backend {

class PgConnection;

namespace auth {

// The database side of the auth service: the SECURITY DEFINER functions of the auth schema, run as
// supabase_auth_admin, the one role allowed to call them. Passwords are hashed and checked only
// inside PostgreSQL (bcrypt). The functions' own refusals (SQLSTATE KA<status>) come back as the
// service's error answers, thrown as HttpError.
class AuthStore {
public:
    AuthStore(const ServerContext &context, const ApiRequest &request);

    struct SignUp {
        QJsonObject user;
        std::optional<SessionGrant> grant; // only when the account is confirmed at once
    };
    SignUp signUp(const QString &email, const QString &password, const QJsonObject &metadata, bool autoconfirm,
                  const QString &redirectTo) const;
    SessionGrant signInWithPassword(const QString &email, const QString &password) const;
    // Rotates the token; a spent one ends its session and is refused.
    SessionGrant refresh(const QString &refreshToken) const;
    // The user of a live session; session_not_found once it has ended.
    QJsonObject sessionUser(const QString &userId, const QString &sessionId) const;
    // A new password ends every other session of the user.
    QJsonObject updateUser(const QString &userId, const QString &sessionId, const std::optional<QString> &password,
                           const std::optional<QString> &email, const std::optional<QJsonObject> &metadata,
                           bool autoconfirm) const;
    void logout(const QString &userId, const QString &sessionId, const QString &scope) const;
    // Queues the recovery mail when the address has an account; silent otherwise.
    void recover(const QString &email, const QString &redirectTo) const;
    // Sets the password of the address's account, creating a confirmed account when there is none.
    QJsonObject setPasswordForEmail(const QString &email, const QString &password) const;

private:
    void run(const std::function<void(PgConnection &)> &work) const;
    SessionGrant openSession(PgConnection &connection, const QString &userId) const;
    QJsonObject checkedSessionUser(PgConnection &connection, const QString &userId, const QString &sessionId) const;

    const ServerContext &m_context;
    const ApiRequest &m_request;
};

} // namespace auth
} // namespace kestrel::backend
