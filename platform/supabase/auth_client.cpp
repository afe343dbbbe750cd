/*
 * Holds one auth session in memory, passes each change on to a persistence helper and calls the
 * /auth/v1 endpoints through the HTTP gateway. Operations that yield a session end in
 * setSession(), and those that end it go to removeSession(); both bump m_generation, so code
 * resuming from a network wait can tell whether its session is still current. With automatic
 * refresh on, a new session also arms a timer that leads through onRefreshTimer() and
 * autoRefresh() back to refreshSession(), where concurrent callers share one exchange.
 */
#include "platform/supabase/auth_client.h"

#include "platform/supabase/auth_errors.h"
#include "platform/supabase/auth_refresh_policy.h"
#include "platform/supabase/session_persistence.h"
#include "platform/supabase/single_flight.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace kestrel::supabase {

namespace {

Q_LOGGING_CATEGORY(lcAuth, "kestrel.supabase.auth")

using namespace std::chrono_literals;

std::chrono::milliseconds nowSinceEpoch()
{
    return std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch());
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// application/x-www-form-urlencoded, as the official client's URLSearchParams writes it.
QByteArray formEncode(const QString &value)
{
    // A space becomes "+" only after encoding, when a literal plus is already "%2B", so the two
    // stay distinct. "*" is kept and "~" is forced to "%7E": "a b+c~" turns into "a+b%2Bc%7E".
    return QUrl::toPercentEncoding(value, "*", "~").replace("%20", "+");
}

QByteArray redirectQuery(const QString &redirectTo)
{
    return redirectTo.isEmpty() ? QByteArray() : "redirect_to=" + formEncode(redirectTo);
}

QByteArray scopeName(SignOutScope scope)
{
    switch (scope) {
    case SignOutScope::Local:
        return "local";
    case SignOutScope::Others:
        return "others";
    // Global leaves the switch for the final return, which also covers a value outside the
    // enumerators.
    case SignOutScope::Global:
        break;
    }
    return "global";
}

// The server answered that this session is unknown or its refresh token is no good.
bool refusedBySession(const AuthException &error)
{
    return error.status() >= 400 && error.status() < 500 && !isRetryableAuthStatus(error.status());
}

} // namespace

// The gateway and the options are held by reference, so both must outlive the client.
AuthClient::AuthClient(HttpGateway &gateway, const ClientOptions &options, QObject *parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_options(options)
    , m_persistence(new SessionPersistence(options.credentialStore, options.sessionStorageKey, this))
    , m_refreshFlight(new SingleFlight(this))
    , m_refreshTimer(new QTimer(this))
{
    m_refreshTimer->setSingleShot(true);
    // Qt's coarse timers may be off by about 5 percent, which on an hour's sleep is three minutes,
    // enough to matter for a renewal that must precede expiry.
    m_refreshTimer->setTimerType(Qt::PreciseTimer);
    connect(m_refreshTimer, &QTimer::timeout, this, &AuthClient::onRefreshTimer);
}

AuthClient::~AuthClient() = default;

std::optional<User> AuthClient::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

QByteArray AuthClient::accessToken() const
{
    return m_session ? m_session->accessToken.toUtf8() : QByteArray();
}

QCoro::Task<> AuthClient::restoreSession()
{
    if (m_restoreStarted)
        co_return;
    // Set before the first wait, so a second call made while the store is being read returns at
    // once and InitialSession is announced once.
    m_restoreStarted = true;
    const quint64 generation = m_generation;
    std::optional<Session> stored = co_await m_persistence->load();
    // A sign-in that finished while the store was read wins over the stored session.
    if (stored && generation == m_generation) {
        // Assigned here rather than through setSession(), which would write the session just read
        // back to the store and announce a second event.
        m_session = std::move(stored);
        ++m_generation;
        scheduleRefresh();
    }
    // Carries whatever is current now: the restored session, one signed in during the read, or
    // none.
    Q_EMIT authStateChanged(AuthChangeEvent::InitialSession, m_session);
}

QCoro::Task<AuthResponse> AuthClient::signUp(QString email, QString password, QString emailRedirectTo, QJsonObject data)
{
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), password},
        {QStringLiteral("data"), data},
        {QStringLiteral("gotrue_meta_security"), QJsonObject{}},
        {QStringLiteral("code_challenge"), QJsonValue::Null},
        {QStringLiteral("code_challenge_method"), QJsonValue::Null},
    };
    const QJsonObject answer = co_await request("POST", QStringLiteral("/signup"), redirectQuery(emailRedirectTo), body,
                                                m_gateway.anonKey());
    AuthResponse response = AuthResponse::fromJson(answer, nowSeconds());
    // An answer may hold a user without a session; then nothing changes here and the caller sees
    // an empty response.session.
    if (response.session)
        co_await setSession(*response.session, AuthChangeEvent::SignedIn);
    co_return response;
}

QCoro::Task<AuthResponse> AuthClient::signInWithPassword(QString email, QString password)
{
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), password},
        {QStringLiteral("gotrue_meta_security"), QJsonObject{}},
    };
    const QJsonObject answer =
        co_await request("POST", QStringLiteral("/token"), "grant_type=password", body, m_gateway.anonKey());
    AuthResponse response = AuthResponse::fromJson(answer, nowSeconds());
    // Unlike sign-up, a sign-in must yield both parts; the 500 is set here and does not come from
    // the server.
    if (!response.session || !response.user)
        throw AuthException(QStringLiteral("Auth session or user missing"), 500);
    co_await setSession(*response.session, AuthChangeEvent::SignedIn);
    co_return response;
}

QCoro::Task<Session> AuthClient::refreshSession()
{
    // Later callers wait for the running exchange instead of sending the same refresh token a
    // second time.
    if (m_refreshFlight->running()) {
        co_await m_refreshFlight->join();
    } else {
        // Checked before start(), so this throw cannot leave a flight open with callers waiting on
        // it.
        if (!m_session)
            throw AuthSessionMissingException();
        m_refreshFlight->start();
        // The failure is held back so that finish() runs on both paths and receives the outcome
        // before this caller rethrows it.
        std::exception_ptr failure;
        try {
            co_await exchangeRefreshToken();
        } catch (...) {
            failure = std::current_exception();
        }
        m_refreshFlight->finish(failure);
        if (failure)
            std::rethrow_exception(failure);
    }
    // The session may have changed during the wait, because exchangeRefreshToken() returns quietly
    // when its generation is outdated. After a sign-out this throws; after a new sign-in the newer
    // session is returned.
    if (!m_session)
        throw AuthSessionMissingException();
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    co_return Session(*m_session);
}

QCoro::Task<> AuthClient::exchangeRefreshToken()
{
    // Needs a session in place, which refreshSession() has checked. The generation is noted before
    // the request so the answer can be matched to the session that asked.
    const quint64 generation = m_generation;
    const QJsonObject body{{QStringLiteral("refresh_token"), m_session->refreshToken}};
    QJsonObject answer;
    std::exception_ptr failure;
    bool refused = false;
    try {
        // A refresh carries the anonymous key: the access token may have expired already.
        answer = co_await request("POST", QStringLiteral("/token"), "grant_type=refresh_token", body, m_gateway.anonKey());
    } catch (const AuthException &error) {
        // Kept for later because C++ allows no co_await inside a catch handler, and
        // removeSession() has to be awaited.
        failure = std::current_exception();
        refused = refusedBySession(error);
    }
    // Signed out or in again meanwhile: this answer belongs to a session that is gone.
    if (generation != m_generation)
        co_return;
    // A refused token, say status 400, ends the session before the error goes on; a 429 or 503
    // leaves it in place. Exceptions other than AuthException bypass the catch above and leave it
    // too.
    if (failure) {
        if (refused)
            co_await removeSession();
        std::rethrow_exception(failure);
    }
    std::optional<Session> session = Session::fromJson(answer, nowSeconds());
    // Status 500 counts as retryable, so a malformed answer makes autoRefresh() try again and does
    // not end the session.
    if (!session)
        throw AuthException(QStringLiteral("Auth session or user missing"), 500);
    co_await setSession(*session, AuthChangeEvent::TokenRefreshed);
}

QCoro::Task<Session> AuthClient::usableSession()
{
    if (!m_session)
        throw AuthSessionMissingException();
    // A positive delay means renewal is not due yet, so the session is returned without any
    // network call.
    if (auth_refresh::delayUntilDue(*m_session, nowSinceEpoch()) > 0ms)
        co_return Session(*m_session);
    co_return co_await refreshSession();
}

QCoro::Task<User> AuthClient::getUser()
{
    const Session session = co_await usableSession();
    // Taken after usableSession(), since a renewal in there bumps the generation itself.
    const quint64 generation = m_generation;
    QJsonObject answer;
    bool sessionGone = false;
    try {
        answer = co_await request("GET", QStringLiteral("/user"), {}, std::nullopt, session.accessToken.toUtf8());
    } catch (const AuthSessionMissingException &) {
        sessionGone = true;
    }
    if (sessionGone) {
        // The server ended this session (signed out elsewhere, or the user is gone).
        if (generation == m_generation)
            co_await removeSession();
        throw AuthSessionMissingException();
    }
    // The user may come wrapped in a "user" object or as the top-level object; both shapes are
    // accepted.
    const QJsonValue wrapped = answer.value(QLatin1StringView("user"));
    std::optional<User> user = User::fromJson(wrapped.isObject() ? wrapped.toObject() : answer);
    if (!user)
        throw AuthException(QStringLiteral("The auth service answered without a user"), 500);
    co_return *user;
}

QCoro::Task<User> AuthClient::updateUser(UserAttributes attributes)
{
    const Session session = co_await usableSession();
    const quint64 generation = m_generation;
    QJsonObject body;
    if (attributes.email)
        body.insert(QStringLiteral("email"), *attributes.email);
    if (attributes.password)
        body.insert(QStringLiteral("password"), *attributes.password);
    if (attributes.data)
        body.insert(QStringLiteral("data"), *attributes.data);
    body.insert(QStringLiteral("code_challenge"), QJsonValue::Null);
    body.insert(QStringLiteral("code_challenge_method"), QJsonValue::Null);
    const QJsonObject answer = co_await request("PUT", QStringLiteral("/user"), {}, body, session.accessToken.toUtf8());
    const QJsonValue wrapped = answer.value(QLatin1StringView("user"));
    std::optional<User> user = User::fromJson(wrapped.isObject() ? wrapped.toObject() : answer);
    if (!user)
        throw AuthException(QStringLiteral("The auth service answered without a user"), 500);
    // Only the user part is replaced and the tokens stay. If the session changed during the
    // request, even by a token refresh, it is left alone and the caller still gets the updated
    // user.
    if (m_session && generation == m_generation) {
        Session updated = *m_session;
        updated.user = *user;
        co_await setSession(updated, AuthChangeEvent::UserUpdated);
    }
    co_return *user;
}

QCoro::Task<> AuthClient::signOut(SignOutScope scope)
{
    // Without a session there is no token to send, so the server call is skipped and only the
    // local clearing below remains.
    if (m_session) {
        std::optional<Session> session;
        try {
            session = co_await usableSession();
        } catch (const AuthSessionMissingException &) {
            // Refused on renewal: already signed out here.
        }
        if (session) {
            std::exception_ptr failure;
            try {
                co_await request("POST", QStringLiteral("/logout"), "scope=" + scopeName(scope), std::nullopt,
                                 session->accessToken.toUtf8());
            } catch (const AuthException &error) {
                // 401/403/404: the session is already gone on the server; end it here too.
                if (error.status() != 401 && error.status() != 403 && error.status() != 404)
                    failure = std::current_exception();
            }
            // Leaves before removeSession(), so after a 500, for example, the local session
            // survives and the sign-out can be repeated.
            if (failure)
                std::rethrow_exception(failure);
        }
    }
    // Signing out the other sessions keeps this one. In the other scopes the stored copy is
    // cleared even when no session was held in memory.
    if (scope != SignOutScope::Others)
        co_await removeSession();
}

QCoro::Task<> AuthClient::resetPasswordForEmail(QString email, QString redirectTo)
{
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("code_challenge"), QJsonValue::Null},
        {QStringLiteral("code_challenge_method"), QJsonValue::Null},
        {QStringLiteral("gotrue_meta_security"), QJsonObject{}},
    };
    co_await request("POST", QStringLiteral("/recover"), redirectQuery(redirectTo), body, m_gateway.anonKey());
}

QCoro::Task<QJsonObject> AuthClient::request(QByteArray method, QString path, QByteArray encodedQuery,
                                             std::optional<QJsonObject> body, QByteArray bearer)
{
    HttpCall call;
    call.method = std::move(method);
    call.path = QStringLiteral("/auth/v1") + path;
    call.encodedQuery = std::move(encodedQuery);
    call.headers.append({QByteArray("X-Supabase-Api-Version"), QByteArray("2024-01-01")});
    // An empty object is still sent as a JSON body; only nullopt sends no body and no content
    // type.
    if (body) {
        call.headers.append({QByteArray("Content-Type"), QByteArray("application/json;charset=UTF-8")});
        call.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        call.sendBody = true;
    }
    call.timeout = m_options.requestTimeout;
    const HttpAnswer answer = co_await m_gateway.sendWithBearer(std::move(call), std::move(bearer));
    if (!answer.ok())
        throwAuthError(answer);
    // Success without content, as a logout may give, reads as an empty object instead of failing
    // the JSON check below.
    if (answer.body.trimmed().isEmpty())
        co_return QJsonObject{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // Invalid JSON gives a null document and fails here just as an array does. The error keeps the
    // success status, such as 200, so refusedBySession() does not take it for a refusal.
    if (!document.isObject())
        throw AuthException(QStringLiteral("Unexpected answer from the auth service"), answer.status);
    co_return document.object();
}

QCoro::Task<> AuthClient::setSession(Session session, AuthChangeEvent event)
{
    // Session, generation and timer are all updated before the signal, because directly connected
    // slots run inside the emit and may read the client's state.
    m_session = session;
    ++m_generation;
    m_failedRefreshes = 0;
    scheduleRefresh();
    // Announced at once, so events keep the order of the changes; the store follows in that order.
    Q_EMIT authStateChanged(event, m_session);
    co_await m_persistence->save(std::move(session));
}

QCoro::Task<> AuthClient::removeSession()
{
    // Remembered before the reset so that SignedOut is announced once, even when signOut() gets
    // here after a refused renewal has already removed the session.
    const bool hadSession = m_session.has_value();
    m_session.reset();
    // Bumped even when no session was held, so a restoreSession() still reading the store drops
    // what it loads.
    ++m_generation;
    m_refreshTimer->stop();
    if (hadSession)
        Q_EMIT authStateChanged(AuthChangeEvent::SignedOut, std::nullopt);
    co_await m_persistence->save(std::nullopt);
}

void AuthClient::scheduleRefresh()
{
    if (!m_options.autoRefreshToken || !m_session) {
        m_refreshTimer->stop();
        return;
    }
    const std::chrono::milliseconds delay = auth_refresh::delayUntilDue(*m_session, nowSinceEpoch());
    // Sleeps longer than the cap are split: with a delay of three caps, the first two wake-ups
    // only re-arm the timer and the third refreshes.
    m_refreshTimer->start(std::min(delay, auth_refresh::kLongestSleep));
}

void AuthClient::onRefreshTimer()
{
    if (!m_session)
        return;
    // Measured again against the wall clock, since the timer may have fired on a capped sleep or
    // the clock may have been changed.
    if (auth_refresh::delayUntilDue(*m_session, nowSinceEpoch()) > 0ms) {
        scheduleRefresh();
        return;
    }
    autoRefresh();
}

QCoro::Task<> AuthClient::autoRefresh()
{
    // Nothing awaits this task, so failures are caught and logged here; the pointer tells whether
    // the client was destroyed during the wait.
    QPointer<AuthClient> self(this);
    bool retry = false;
    try {
        co_await refreshSession();
    } catch (const AuthException &error) {
        // A refused refresh token has signed the session out already.
        retry = isRetryableAuthStatus(error.status()) || error.status() == 0;
        qCWarning(lcAuth, "Session refresh failed (status %d, %s)", error.status(), qUtf8Printable(error.code()));
    } catch (const SupabaseException &error) {
        // No answer (transport, time-out): keep the session and try again.
        retry = true;
        qCWarning(lcAuth, "Session refresh failed: %s", qUtf8Printable(error.message()));
    } catch (const std::exception &error) {
        retry = true;
        qCWarning(lcAuth, "Session refresh failed: %s", error.what());
    }
    // The pointer is tested first because m_session may be read only while the client exists.
    // After a success there is nothing to do, as setSession() has armed the timer.
    if (!self || !retry || !m_session)
        co_return;
    // The count is passed before it is raised: the first failure asks for the delay of attempt 0,
    // the next for attempt 1, until setSession() resets it.
    m_refreshTimer->start(auth_refresh::retryDelay(m_failedRefreshes++));
}

} // namespace kestrel::supabase
