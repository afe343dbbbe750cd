#pragma once

#include "platform/identity/action_code_settings.h"
#include "platform/identity/identity_http.h"
#include "platform/identity/identity_options.h"
#include "platform/identity/identity_user.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace kestrel::secrets {
class CredentialStore;
}

namespace kestrel::identity {

class IdentityException;

// The identity provider's client: e-mail and password accounts over the provider's REST API. It keeps
// the signed-in user in the credential store, so a restart continues the same sign-in.
// Operations fail with IdentityException; a failing credential store with CredentialStoreException.
class IdentityClient : public QObject {
    Q_OBJECT
public:
    // An ID token with less than this left is renewed before use, as the official clients do.
    static constexpr qint64 kTokenRefreshMarginSeconds = 30;

    // The store must outlive the client. Without a network manager the client makes its own.
    IdentityClient(IdentityOptions options, secrets::CredentialStore &store, QNetworkAccessManager *network = nullptr,
                   QObject *parent = nullptr);

    const IdentityOptions &options() const { return m_options; }
    // Bound on each request; one without an answer in time fails as network-request-failed.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_http.setTimeout(timeout); }

    // Restores the persisted user and emits the first authStateChanged (that user, or none). Needs no
    // network. Every operation below initialises first when this was not awaited yet.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_state == State::Ready; }

    const std::optional<IdentityUser> &currentUser() const { return m_user; }

    // Both sign the user in; the new account's address is not verified yet.
    QCoro::Task<IdentityUser> createUserWithEmailAndPassword(QString email, QString password);
    QCoro::Task<IdentityUser> signInWithEmailAndPassword(QString email, QString password);

    // Mails a verification link to the signed-in user's address.
    QCoro::Task<> sendEmailVerification(ActionCodeSettings settings = {});
    QCoro::Task<> sendPasswordResetEmail(QString email, std::optional<ActionCodeSettings> settings = std::nullopt);
    // Reads the signed-in account again (e-mail and verified flag) and gives the updated user.
    QCoro::Task<IdentityUser> reload();
    QCoro::Task<> updatePassword(QString newPassword);
    // Deletes the signed-in account at the provider, then signs out.
    QCoro::Task<> deleteUser();

    // The signed-in user's ID token, renewed when it is about to expire or when forced; none when
    // signed out. A renewal the provider refuses for good ends the sign-in; a network failure does not.
    QCoro::Task<std::optional<QString>> getIdToken(bool forceRefresh = false);

    // Forgets the sign-in on this machine; the provider is not asked.
    QCoro::Task<> signOut();

Q_SIGNALS:
    // A user signed in, or signed out (none). Emitted once by initialize(), then whenever the
    // signed-in account changes; token renewals and reloads of the same account do not emit.
    void authStateChanged(const std::optional<kestrel::identity::IdentityUser> &user);
    // initialize() has finished, successfully or not.
    void initializeFinished(bool succeeded);

private:
    enum class State { New, Initializing, Ready };

    QString storageKey() const;
    QCoro::Task<IdentityUser> signInWith(QString method, QJsonObject body);
    // A call made with the user's ID token; a refusal that means the sign-in is over also signs out.
    QCoro::Task<QJsonObject> callAsUser(QString method, QJsonObject body);
    QCoro::Task<> keep(const IdentityUser &user);
    QCoro::Task<> forget(bool storeFailureIsFatal);
    QCoro::Task<> endSessionIfInvalidated(const IdentityException &failure, QString uid);
    void setUser(std::optional<IdentityUser> user, bool alwaysNotify = false);

    IdentityOptions m_options;
    secrets::CredentialStore &m_store;
    QNetworkAccessManager *m_network;
    IdentityHttp m_http;
    State m_state = State::New;
    std::optional<IdentityUser> m_user;
    std::optional<QString> m_notifiedUid; // the uid the last event carried ("" for none)
};

} // namespace kestrel::identity
