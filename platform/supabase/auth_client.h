#pragma once

#include "platform/supabase/auth_change_event.h"
#include "platform/supabase/auth_response.h"
#include "platform/supabase/auth_session.h"
#include "platform/supabase/auth_user.h"
#include "platform/supabase/client_options.h"
#include "platform/supabase/http_gateway.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>

#include <optional>

class QTimer;

namespace kestrel::supabase {

class SessionPersistence;
class SingleFlight;

// What `updateUser` changes; fields left empty stay as they are.
struct UserAttributes {
    std::optional<QString> email = std::nullopt;
    std::optional<QString> password = std::nullopt;
    std::optional<QJsonObject> data = std::nullopt;
};

enum class SignOutScope { Global, Local, Others };

// The auth surface (/auth/v1): sign-up, password sign-in, refresh, the user, sign-out. Keeps the
// current session in the credential store, renews it before it expires and announces every change
// through `authStateChanged`. Failures are thrown as AuthException (transport trouble as
// TransportException / TimeoutException).
class AuthClient : public QObject {
    Q_OBJECT
public:
    AuthClient(HttpGateway &gateway, const ClientOptions &options, QObject *parent = nullptr);
    ~AuthClient() override;

    // Reads the persisted session and announces it (or none) with InitialSession, once. Does not
    // wait for the backend: a session near its expiry is renewed in the background.
    QCoro::Task<> restoreSession();

    // `emailRedirectTo` is where the confirmation e-mail's link leads.
    QCoro::Task<AuthResponse> signUp(QString email, QString password, QString emailRedirectTo = {},
                                     QJsonObject data = {});
    QCoro::Task<AuthResponse> signInWithPassword(QString email, QString password);
    // Renews the current session; a refresh token the server refuses ends the session (SignedOut).
    QCoro::Task<Session> refreshSession();
    // The signed-in user as the server knows it now.
    QCoro::Task<User> getUser();
    QCoro::Task<User> updateUser(UserAttributes attributes);
    // Ends the session on the server and here. The server's 401/403/404 (session already gone)
    // still clears the local session; other failures leave it in place and are thrown.
    QCoro::Task<> signOut(SignOutScope scope = SignOutScope::Global);
    QCoro::Task<> resetPasswordForEmail(QString email, QString redirectTo = {});

    std::optional<Session> currentSession() const { return m_session; }
    std::optional<User> currentUser() const;
    // The bearer token for requests: the session's access token, or empty without a session.
    QByteArray accessToken() const;

Q_SIGNALS:
    void authStateChanged(kestrel::supabase::AuthChangeEvent event, std::optional<kestrel::supabase::Session> session);

private:
    QCoro::Task<QJsonObject> request(QByteArray method, QString path, QByteArray encodedQuery,
                                     std::optional<QJsonObject> body, QByteArray bearer);
    // The current session, renewed first when it is about to expire; throws without one.
    QCoro::Task<Session> usableSession();
    QCoro::Task<> exchangeRefreshToken();
    QCoro::Task<> setSession(Session session, AuthChangeEvent event);
    QCoro::Task<> removeSession();
    void scheduleRefresh();
    void onRefreshTimer();
    QCoro::Task<> autoRefresh();

    HttpGateway &m_gateway;
    const ClientOptions &m_options;
    SessionPersistence *m_persistence;
    SingleFlight *m_refreshFlight;
    QTimer *m_refreshTimer;
    std::optional<Session> m_session;
    // Bumped on every change of session, so a late answer never overwrites a newer state.
    quint64 m_generation = 0;
    int m_failedRefreshes = 0;
    bool m_restoreStarted = false;
};

} // namespace kestrel::supabase
