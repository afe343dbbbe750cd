#pragma once

#include "platform/supabase/auth_change_event.h"
#include "platform/supabase/auth_response.h"
#include "platform/supabase/auth_session.h"
#include "platform/supabase/auth_user.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrel::secrets {
class CredentialStore;
}
namespace kestrel::supabase {
class SupabaseClient;
}

namespace kestrel {

// The one gateway to the backend: starts the shared backend client once (however many callers ask
// at the same time), hands it out, reports the signed-in backend user, and scopes owner-side queries
// to the owner's company with a cache that belongs to one backend user. Also the backend half of the
// owner's account operations.
class SupabaseService {
public:
    using AuthListener = std::function<void(supabase::AuthChangeEvent, const std::optional<supabase::Session> &)>;
    // The client library's start: creates the shared client, installs it at once with installClient,
    // then restores the persisted session.
    using ClientStart = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::seconds kStartBound{12};
    static constexpr std::chrono::seconds kSignInBound{12};
    static constexpr std::chrono::seconds kRepairBound{12};

    // Completes when the shared client runs; fails with the start's error ("Supabase init timed out
    // after 12s" when the start ran out of time).
    static QCoro::Task<> initialize();
    // The first step of every member that touches the backend.
    static QCoro::Task<> ensureInitialized();
    static QCoro::Task<supabase::SupabaseClient *> getClient();
    // The shared client without waiting; throws std::logic_error when it does not run.
    static supabase::SupabaseClient &client();
    // True once the shared client runs (adopting one a start created counts).
    static bool isStarted();

    static std::optional<supabase::User> currentUser();
    static bool isSignedIn();
    // Calls `listener` (in `context`) on every backend auth event. When the client does not run the
    // listener is never called, not even after a later start; the connection is then invalid.
    static QMetaObject::Connection authStateChanges(QObject *context, AuthListener listener);

    // The company id of the signed-in backend user, cached per user; none without one.
    static QCoro::Task<std::optional<QString>> getCompanyId();
    // The same, read from the backend without the cache.
    static QCoro::Task<std::optional<QString>> resolveCompanyId();
    // Creates the company on first need; none when signed out.
    static QCoro::Task<std::optional<QString>> getOrCreateCompanyId(QString suggestedName = {});
    static QCoro::Task<QString> createCompany(QString name);
    // Forgets the cached company id and the user it belongs to.
    static void clearCompanyIdCache();
    // The company name used when none is suggested: the suggestion, else the e-mail's local part,
    // else "My Company".
    static QString defaultCompanyName(const QString &suggestedName, const QString &email);

    static QCoro::Task<supabase::AuthResponse> signIn(QString email, QString password);
    static QCoro::Task<supabase::AuthResponse> signUp(QString email, QString password);
    static QCoro::Task<> updatePassword(QString newPassword);
    static QCoro::Task<> signOut();
    static QCoro::Task<> repairLegacyAccountPassword(QString email, QString firebaseIdToken, QString password);

    // The default client start: a client of the given project keeping its session in `store`.
    static QCoro::Task<> startClient(QString projectUrl, QByteArray anonKey, secrets::CredentialStore *store);
    // Makes `client` the shared client (owned from now on).
    static void installClient(supabase::SupabaseClient *client);

    // Test seams: another start and bound; reset forgets the client and every cached value.
    static void setClientStart(ClientStart start);
    static void setStartBound(std::chrono::milliseconds bound);
    static void resetForTesting();

private:
    static bool clientRuns();
    static QCoro::Task<> runStart();
    static QCoro::Task<supabase::AuthResponse> directSignUp(QString email, QString password, QString redirectTo);
};

} // namespace kestrel
