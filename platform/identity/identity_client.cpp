/*
 * Keeps one account signed in: m_user holds it in memory and the credential store holds its record
 * across runs. Sign-ins go through signInWith, and requests for the current account through
 * callAsUser, which takes a token from getIdToken and so renews it when due. Results end in keep
 * or forget, which update store and memory; setUser then announces a change of account. The client
 * may be destroyed while a coroutine waits, so a QPointer is checked after a wait before members
 * are touched again.
 */
#include "platform/identity/identity_client.h"

#include "platform/identity/id_token_claims.h"
#include "platform/identity/identity_exception.h"
#include "platform/secrets/credential_store.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>

namespace kestrel::identity {

namespace {

Q_LOGGING_CATEGORY(lcIdentity, "kestrel.identity")

// The provider sends durations as strings ("3600"), sometimes as numbers.
qint64 secondsFrom(const QJsonValue &value)
{
    // Text that is not a number gives 0, which sends takeTokens to the token's own expiry time.
    return value.isString() ? value.toString().toLongLong() : value.toInteger();
}

// Fills the token fields, and what the new ID token says about the account, from a token answer.
// Identity Toolkit names them idToken/refreshToken/expiresIn, the token service id_token/refresh_token/expires_in.
void takeTokens(IdentityUser &user, const QJsonObject &answer)
{
    // The camel-case name wins; the other is tried only when the first is absent.
    const auto field = [&answer](const char *camel, const char *snake) {
        const QJsonValue value = answer.value(QLatin1String(camel));
        return value.isUndefined() ? answer.value(QLatin1String(snake)) : value;
    };
    user.idToken = field("idToken", "id_token").toString();
    // An answer may leave out the refresh token; the one already held then stays in use.
    if (const QString refresh = field("refreshToken", "refresh_token").toString(); !refresh.isEmpty())
        user.refreshToken = refresh;
    const QJsonObject claims = idTokenClaims(user.idToken);
    qint64 lifetime = secondsFrom(field("expiresIn", "expires_in"));
    // Without a usable lifetime the expiry claim decides: exp 1700003600 read at 1700000000 gives
    // 3600 seconds. With neither, expiresAt is the present moment.
    if (lifetime <= 0 && claims.contains(QLatin1String("exp")))
        lifetime = claims.value(QLatin1String("exp")).toInteger() - QDateTime::currentSecsSinceEpoch();
    user.expiresAt = QDateTime::currentDateTimeUtc().addSecs(lifetime);
    // Only claims that are present overwrite, so an address the caller has already filled in
    // survives a token without one.
    if (claims.contains(QLatin1String("email")))
        user.email = claims.value(QLatin1String("email")).toString();
    if (claims.contains(QLatin1String("email_verified")))
        user.emailVerified = claims.value(QLatin1String("email_verified")).toBool();
}

// returnSecureToken asks for the tokens that signInWith insists on.
QJsonObject passwordRequest(const QString &email, const QString &password)
{
    return {{QStringLiteral("email"), email},
            {QStringLiteral("password"), password},
            {QStringLiteral("returnSecureToken"), true}};
}

IdentityException noCurrentUser()
{
    return {QStringLiteral("no-current-user"), QStringLiteral("Nobody is signed in.")};
}

IdentityException clientGone()
{
    return {QStringLiteral("app-deleted"), QStringLiteral("The identity client was closed during the request.")};
}

// Refusals after which the sign-in cannot go on: the account is disabled or gone, or the tokens were revoked.
bool endsSession(const IdentityException &failure)
{
    static const QStringList codes{QStringLiteral("user-disabled"), QStringLiteral("user-token-expired"),
                                   QStringLiteral("invalid-refresh-token")};
    return codes.contains(failure.code());
}

} // namespace

IdentityClient::IdentityClient(IdentityOptions options, secrets::CredentialStore &store, QNetworkAccessManager *network,
                               QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_store(store)
    , m_network(network ? network : new QNetworkAccessManager(this))
    , m_http(m_options, m_network)
{
}

// Project and API key are both part of the key, so clients set up for different projects do not
// read each other's record.
QString IdentityClient::storageKey() const
{
    return QStringLiteral("identity-user:%1:%2").arg(m_options.projectId, m_options.apiKey);
}

// Loads the saved sign-in once; later calls return at once. A call made during the load waits for
// its signal, and if that load failed the state is New again, so the waiting call goes on to try
// the load itself.
QCoro::Task<> IdentityClient::initialize()
{
    QPointer<IdentityClient> self(this);
    if (m_state == State::Initializing) {
        co_await qCoro(this, &IdentityClient::initializeFinished);
        if (!self)
            throw clientGone();
    }
    if (m_state == State::Ready)
        co_return;

    // Set before the first wait of the load, so that a call arriving meanwhile sees it.
    m_state = State::Initializing;
    std::optional<QString> saved;
    try {
        saved = co_await m_store.read(storageKey());
    } catch (...) {
        if (self) {
            // Reset before the signal, because the calls it wakes look at the state next.
            m_state = State::New;
            Q_EMIT initializeFinished(false);
        }
        throw;
    }
    if (!self)
        throw clientGone();

    std::optional<IdentityUser> restored;
    if (saved)
        restored = IdentityUser::fromJson(QJsonDocument::fromJson(saved->toUtf8()).object());
    if (saved && !restored)
        qCWarning(lcIdentity) << "The saved identity sign-in could not be read; starting signed out.";
    // Ready before anything is announced: a listener that calls back into the client must not find
    // it still loading.
    m_state = State::Ready;
    // Announced even when nobody is signed in, so listeners learn the outcome of the load in that
    // case too.
    setUser(std::move(restored), true);
    Q_EMIT initializeFinished(true);
}

QCoro::Task<IdentityUser> IdentityClient::createUserWithEmailAndPassword(QString email, QString password)
{
    const QString method = QStringLiteral("accounts:signUp");
    co_return co_await signInWith(method, passwordRequest(email, password));
}

QCoro::Task<IdentityUser> IdentityClient::signInWithEmailAndPassword(QString email, QString password)
{
    const QString method = QStringLiteral("accounts:signInWithPassword");
    co_return co_await signInWith(method, passwordRequest(email, password));
}

// Shared by sign-up and sign-in, which differ only in the method called. The user is returned only
// after keep has stored it, so a failing store fails the sign-in.
QCoro::Task<IdentityUser> IdentityClient::signInWith(QString method, QJsonObject body)
{
    QPointer<IdentityClient> self(this);
    // The saved record is loaded first; a load finishing later would replace the new account with
    // the old one.
    co_await initialize();
    const QJsonObject answer = co_await m_http.callToolkit(method, body);
    if (!self)
        throw clientGone();
    IdentityUser user;
    user.uid = answer.value(QLatin1String("localId")).toString();
    user.email = answer.value(QLatin1String("email")).toString();
    takeTokens(user, answer);
    // Checked before keep, so an incomplete answer never replaces the current account or its
    // record.
    if (user.uid.isEmpty() || user.idToken.isEmpty() || user.refreshToken.isEmpty())
        throw IdentityException(QStringLiteral("internal-error"),
                                QStringLiteral("The identity provider's sign-in answer carried no tokens."));
    co_await keep(user);
    co_return user;
}

QCoro::Task<> IdentityClient::sendEmailVerification(ActionCodeSettings settings)
{
    QJsonObject body = settings.toRequestFields();
    body.insert(QStringLiteral("requestType"), QStringLiteral("VERIFY_EMAIL"));
    const QString method = QStringLiteral("accounts:sendOobCode");
    // The request names no address: the ID token that callAsUser adds identifies the account.
    co_await callAsUser(method, body);
}

QCoro::Task<> IdentityClient::sendPasswordResetEmail(QString email, std::optional<ActionCodeSettings> settings)
{
    QJsonObject body = settings ? settings->toRequestFields() : QJsonObject();
    body.insert(QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET"));
    body.insert(QStringLiteral("email"), email);
    const QString method = QStringLiteral("accounts:sendOobCode");
    // Sent directly rather than through callAsUser, since someone who forgot the password has no
    // token to offer.
    co_await m_http.callToolkit(method, body);
}

QCoro::Task<IdentityUser> IdentityClient::reload()
{
    QPointer<IdentityClient> self(this);
    const QString method = QStringLiteral("accounts:lookup");
    const QJsonObject answer = co_await callAsUser(method, QJsonObject());
    if (!self)
        throw clientGone();
    // A missing or empty list yields an empty account, which ends in the mismatch error below.
    const QJsonObject account = answer.value(QLatin1String("users")).toArray().first().toObject();
    if (!m_user || account.value(QLatin1String("localId")).toString() != m_user->uid)
        throw IdentityException(QStringLiteral("user-mismatch"),
                                QStringLiteral("The signed-in account changed while it was being read."));
    // Starting from a copy keeps the tokens, which the lookup does not touch.
    IdentityUser user = *m_user;
    user.email = account.value(QLatin1String("email")).toString();
    user.emailVerified = account.value(QLatin1String("emailVerified")).toBool();
    co_await keep(user);
    co_return user;
}

QCoro::Task<> IdentityClient::updatePassword(QString newPassword)
{
    // If another account is current by the time the answer comes, the call ends without an error:
    // the password was changed, but the new tokens do not belong to the present user.
    QPointer<IdentityClient> self(this);
    const QString method = QStringLiteral("accounts:update");
    QJsonObject body;
    body.insert(QStringLiteral("password"), newPassword);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const QJsonObject answer = co_await callAsUser(method, body);
    if (!self)
        throw clientGone();
    // The change revokes the old tokens at once: switch to the ones in the answer.
    if (!m_user || answer.value(QLatin1String("localId")).toString() != m_user->uid)
        co_return;
    IdentityUser user = *m_user;
    takeTokens(user, answer);
    co_await keep(user);
}

QCoro::Task<> IdentityClient::deleteUser()
{
    QPointer<IdentityClient> self(this);
    const QString method = QStringLiteral("accounts:delete");
    co_await callAsUser(method, QJsonObject());
    if (!self)
        throw clientGone();
    // Runs only once the provider has accepted the deletion; after most refusals the user stays
    // signed in.
    co_await forget(true);
}

// Gives nothing when nobody is signed in, the held token while it lasts beyond the margin, and
// otherwise a renewed one. The renewed tokens are stored before the new ID token is handed out.
QCoro::Task<std::optional<QString>> IdentityClient::getIdToken(bool forceRefresh)
{
    QPointer<IdentityClient> self(this);
    co_await initialize();
    if (!m_user)
        co_return std::nullopt;
    // A copy made here: QCoro moves from an lvalue of another type given to co_return.
    if (!forceRefresh && !m_user->tokenExpiresWithin(kTokenRefreshMarginSeconds))
        co_return std::optional<QString>(m_user->idToken);

    // Remembered so that the outcome can be matched to the account that asked, as m_user may
    // change during the wait.
    const QString uid = m_user->uid;
    QJsonObject answer;
    // The error is carried out of the handler because C++ does not allow co_await inside a catch
    // block.
    std::optional<IdentityException> failure;
    try {
        answer = co_await m_http.refresh(m_user->refreshToken);
    } catch (const IdentityException &error) {
        failure = error;
    }
    if (!self)
        throw clientGone();
    if (failure) {
        // The session may end here, but the caller gets the original error either way.
        co_await endSessionIfInvalidated(*failure, uid);
        throw *failure;
    }
    // Signed out or switched account while the renewal ran: its tokens belong to nobody now.
    if (!m_user || m_user->uid != uid)
        throw noCurrentUser();
    // Copied after the wait, not before, so that changes made to the account meanwhile, such as by
    // reload, are not undone.
    IdentityUser user = *m_user;
    takeTokens(user, answer);
    co_await keep(user);
    co_return user.idToken;
}

QCoro::Task<> IdentityClient::signOut()
{
    // Waits for a load in progress, which would otherwise bring the user back after the sign-out.
    co_await initialize();
    co_await forget(true);
}

QCoro::Task<QJsonObject> IdentityClient::callAsUser(QString method, QJsonObject body)
{
    QPointer<IdentityClient> self(this);
    const std::optional<QString> token = co_await getIdToken();
    if (!self)
        throw clientGone();
    // m_user is tested as well as the token, since the user may have signed out before this
    // coroutine resumed.
    if (!token || !m_user)
        throw noCurrentUser();
    const QString uid = m_user->uid;
    body.insert(QStringLiteral("idToken"), *token);

    QJsonObject answer;
    std::optional<IdentityException> failure;
    try {
        answer = co_await m_http.callToolkit(method, body);
    } catch (const IdentityException &error) {
        failure = error;
    }
    if (!self)
        throw clientGone();
    if (failure) {
        co_await endSessionIfInvalidated(*failure, uid);
        throw *failure;
    }
    co_return answer;
}

QCoro::Task<> IdentityClient::endSessionIfInvalidated(const IdentityException &failure, QString uid)
{
    // The uid must still match: a late refusal for one account must not sign out another that has
    // taken its place.
    if (endsSession(failure) && m_user && m_user->uid == uid)
        co_await forget(false);
}

// The user is taken by reference and read again after the store's wait, so callers must await this
// directly and keep their object alive until it returns. When the write fails, m_user stays as it
// was.
QCoro::Task<> IdentityClient::keep(const IdentityUser &user)
{
    QPointer<IdentityClient> self(this);
    // Stored first: a sign-in that cannot be kept fails instead of vanishing at the next start.
    const QString record = QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact));
    co_await m_store.write(storageKey(), record);
    if (!self)
        throw clientGone();
    setUser(user);
}

QCoro::Task<> IdentityClient::forget(bool storeFailureIsFatal)
{
    // Memory is cleared before the store is asked, so the user is signed out for this run even if
    // the record cannot be removed.
    setUser(std::nullopt);
    try {
        co_await m_store.remove(storageKey());
    } catch (const secrets::CredentialStoreException &error) {
        // On a failure path the provider's refusal is the news; the stale record is refused again later.
        if (storeFailureIsFatal)
            throw;
        qCWarning(lcIdentity) << "The saved identity sign-in could not be removed:" << error.what();
    }
}

void IdentityClient::setUser(std::optional<IdentityUser> user, bool alwaysNotify)
{
    m_user = std::move(user);
    const QString uid = m_user ? m_user->uid : QString();
    // Renewed tokens or a reloaded profile for the same uid update m_user silently. Going from uid
    // "a" to "b", or to nobody, sends the signal.
    if (!alwaysNotify && m_notifiedUid == uid)
        return;
    // Recorded before the signal, so a listener that changes the user again is compared with the
    // new uid.
    m_notifiedUid = uid;
    Q_EMIT authStateChanged(m_user);
}

} // namespace kestrel::identity
