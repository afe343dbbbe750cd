/*
 * Holds the process's one Supabase client and runs the account and company operations on it.
 * Operations such as signIn() and getCompanyId() first await ensureInitialized(), which begins a
 * start limited in time or joins the one in progress. An installed client counts as running even
 * if its start has not ended, so a slow session restore does not block later calls. The company id
 * is cached with the user it was found for and dropped when the current user differs.
 */
#include "app/core/supabase_service.h"

#include "app/core/app_credentials.h"
#include "app/core/app_exception.h"
#include "app/core/bounded_task.h"
#include "app/core/build_settings.h"
#include "app/core/json_rows.h"
#include "app/core/signal_wait.h"
#include "platform/supabase/single_flight.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <stdexcept>

namespace kestrel {

namespace {

using namespace std::chrono_literals;

// Process-wide state: the shared client of the client library, the started flag, the one start in
// progress, and the company id with the backend user it belongs to.
supabase::SupabaseClient *g_client = nullptr;
// Set after a successful start, or as soon as an installed client is found; only resetForTesting()
// clears it.
bool g_started = false;
supabase::SingleFlight *g_startFlight = nullptr;
std::optional<QString> g_cachedCompanyId;
std::optional<QString> g_cachedUserId;
SupabaseService::ClientStart g_clientStart;
std::chrono::milliseconds g_startBound = SupabaseService::kStartBound;

// Made on first use and not at static initialization, when no QCoreApplication exists yet.
supabase::SingleFlight &startFlight()
{
    if (!g_startFlight)
        g_startFlight = new supabase::SingleFlight;
    return *g_startFlight;
}

// A missing configuration throws before a client is created, so nothing is left to adopt and a
// later call tries again.
QCoro::Task<> defaultClientStart()
{
    if (!BuildSettings::isBackendConfigured())
        throw AppException(QStringLiteral("App is not configured."));
    co_await SupabaseService::startClient(BuildSettings::supabaseUrl(), BuildSettings::supabaseAnonKey().toUtf8(),
                                          &AppCredentials::store());
}

QString failureText(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

// A JSON value as text: texts as they are, anything else as compact JSON.
QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // Numbers and booleans go through QVariant: 42 gives "42" and true gives "true".
    return value.toVariant().toString();
}

std::optional<QString> userIdOf(const std::optional<supabase::User> &user)
{
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

} // namespace

// --- the shared client ---------------------------------------------------------------------------

bool SupabaseService::clientRuns()
{
    if (g_started)
        return true;
    // A start that is pending, or that ran out of time, has created the client already: adopt it.
    if (g_client) {
        g_started = true;
        return true;
    }
    return false;
}

// More than a query: clientRuns() also sets the started flag when it finds a client installed.
bool SupabaseService::isStarted()
{
    return clientRuns();
}

// The first caller runs the start, and callers that come before a client is installed join the
// same flight. Once the client is installed, clientRuns() ends a call at once, even while the
// first caller still waits for the session to be restored.
QCoro::Task<> SupabaseService::initialize()
{
    if (clientRuns())
        co_return;
    supabase::SingleFlight &flight = startFlight();
    if (flight.running()) {
        co_await flight.join();
        co_return;
    }
    flight.start();
    std::exception_ptr failure;
    try {
        co_await runStart();
    } catch (...) {
        // Held back until finish() has run, so the flight is closed after success and failure
        // alike and the next call does not join a start that is over.
        failure = std::current_exception();
    }
    // A failed start is over: the next call begins a fresh one (or adopts the client it created).
    flight.finish(failure);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SupabaseService::runStart()
{
    if (g_client) {
        g_started = true;
        co_return;
    }
    // A copy of its own keeps the callable and its captures alive while its coroutine runs, even
    // if setClientStart() replaces the global meanwhile.
    const ClientStart start = g_clientStart ? g_clientStart : ClientStart(defaultClientStart);
    // When the bound passes, the exception leaves before the flag is set. A client that
    // startClient() had installed by then stays, and the next clientRuns() takes it up.
    co_await boundedBy(start(), g_startBound, [] {
        throw supabase::TimeoutException(QStringLiteral("Supabase init timed out after 12s"));
    });
    g_started = true;
}

// Costs next to nothing once a client is installed, so an operation can await it first without
// asking whether it is needed.
QCoro::Task<> SupabaseService::ensureInitialized()
{
    if (clientRuns())
        co_return;
    if (startFlight().running())
        co_await startFlight().join();
    else
        co_await initialize();
}

QCoro::Task<supabase::SupabaseClient *> SupabaseService::getClient()
{
    co_await ensureInitialized();
    co_return &client();
}

// For code that cannot await: it throws when no client is installed instead of starting one. Fetch
// the reference anew for each use, since installing another client or resetting schedules this one
// for deletion.
supabase::SupabaseClient &SupabaseService::client()
{
    if (!clientRuns())
        throw std::logic_error(
            "Supabase not initialized. Call SupabaseService.initialize() before accessing the client.");
    return *g_client;
}

QCoro::Task<> SupabaseService::startClient(QString projectUrl, QByteArray anonKey, secrets::CredentialStore *store)
{
    supabase::ClientOptions options;
    options.credentialStore = store;
    options.autoRefreshToken = true;
    auto *created = new supabase::SupabaseClient(std::move(projectUrl), std::move(anonKey), options);
    // Installed before the wait below, so that a restore that outlasts the start's bound still
    // leaves a client to work with.
    installClient(created);
    // Restores the persisted session only; checking it against the backend goes on in the background.
    co_await created->initialize();
}

// The old client goes through deleteLater() because a caller further up the stack may still be
// inside one of its methods or signals. Installing the same client twice deletes nothing.
void SupabaseService::installClient(supabase::SupabaseClient *created)
{
    if (g_client && g_client != created)
        g_client->deleteLater();
    g_client = created;
}

// A failure while reading the user counts as signed out and does not reach the caller.
std::optional<supabase::User> SupabaseService::currentUser()
{
    if (!clientRuns())
        return std::nullopt;
    try {
        return g_client->auth().currentUser();
    } catch (...) {
        return std::nullopt;
    }
}

bool SupabaseService::isSignedIn()
{
    return currentUser().has_value();
}

// Call it after the start: without a client nothing is connected and the returned connection tests
// false. Qt drops the connection when the context or the auth client is destroyed, so a listener
// does not carry over to a client installed later.
QMetaObject::Connection SupabaseService::authStateChanges(QObject *context, AuthListener listener)
{
    if (!clientRuns())
        return {};
    return QObject::connect(&g_client->auth(), &supabase::AuthClient::authStateChanged, context,
                            [listener = std::move(listener)](supabase::AuthChangeEvent event,
                                                             const std::optional<supabase::Session> &session) {
                                listener(event, session);
                            });
}

// --- company scope -------------------------------------------------------------------------------

void SupabaseService::clearCompanyIdCache()
{
    g_cachedCompanyId.reset();
    g_cachedUserId.reset();
}

QCoro::Task<std::optional<QString>> SupabaseService::getCompanyId()
{
    co_await ensureInitialized();
    const std::optional<QString> userId = userIdOf(currentUser());
    // With an id cached for user A and user B signed in now, A's id is dropped before it can be
    // returned. Signing out counts as a change too, since no user differs from A.
    if (userId != g_cachedUserId) {
        g_cachedCompanyId.reset();
        g_cachedUserId = userId;
    }
    // A copy: QCoro's return_value moves from a non-const lvalue, which would empty the cache.
    if (g_cachedCompanyId)
        co_return std::optional<QString>(g_cachedCompanyId);
    // Finding no company leaves the cache empty, so the next call asks the backend again.
    const std::optional<QString> resolved = co_await resolveCompanyId();
    // Another user may have signed in while the backend answered: never file this id under them.
    if (g_cachedUserId == userId && userIdOf(currentUser()) == userId)
        g_cachedCompanyId = resolved;
    co_return resolved;
}

// Goes past the cache and asks for the company row of the current user. No user, no row and an
// empty id all give none, so a returned id is not empty. createCompany() relies on this to look
// again after a refused insert.
QCoro::Task<std::optional<QString>> SupabaseService::resolveCompanyId()
{
    co_await ensureInitialized();
    const std::optional<supabase::User> user = currentUser();
    if (!user)
        co_return std::nullopt;
    const supabase::PostgrestResponse response = co_await client()
                                                     .from(QStringLiteral("companies"))
                                                     .select(QStringLiteral("id"))
                                                     .eq(QStringLiteral("user_id"), user->id)
                                                     .maybeSingle()
                                                     .execute();
    if (!response.data.isObject())
        co_return std::nullopt;
    const QString id = response.object().value(QStringLiteral("id")).toString();
    co_return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// " Acme " gives "Acme". With a blank suggestion the text before the "@" of the email serves, and
// when that is blank too the fixed name does, so the result is not empty.
QString SupabaseService::defaultCompanyName(const QString &suggestedName, const QString &email)
{
    const QString suggested = suggestedName.trimmed();
    if (!suggested.isEmpty())
        return suggested;
    const QString localPart = email.trimmed().section(QLatin1Char('@'), 0, 0).trimmed();
    if (!localPart.isEmpty())
        return localPart;
    return QStringLiteral("My Company");
}

QCoro::Task<std::optional<QString>> SupabaseService::getOrCreateCompanyId(QString suggestedName)
{
    co_await ensureInitialized();
    // An id that is cached or found by the lookup ends the call here, without an insert.
    if (std::optional<QString> existing = co_await getCompanyId())
        co_return existing;
    const std::optional<supabase::User> user = currentUser();
    if (!user)
        co_return std::nullopt;
    const QString id = co_await createCompany(defaultCompanyName(suggestedName, user->email));
    // Id and user are stored as a pair, under the user read before the insert. If someone else
    // signs in meanwhile, the next getCompanyId() sees that the users differ and drops the id.
    g_cachedCompanyId = id;
    g_cachedUserId = user->id;
    co_return id;
}

QCoro::Task<QString> SupabaseService::createCompany(QString name)
{
    co_await ensureInitialized();
    const std::optional<QString> userId = userIdOf(currentUser());
    const QJsonObject row{{QStringLiteral("user_id"), JsonRows::textOrNull(userId)},
                          {QStringLiteral("name"), name}};
    // Carries the failure out of the handler, because C++ allows no co_await inside a catch block
    // and the lookup below has to wait.
    std::exception_ptr insertFailure;
    try {
        const supabase::PostgrestResponse response = co_await client()
                                                         .from(QStringLiteral("companies"))
                                                         .insert(row)
                                                         .select(QStringLiteral("id"))
                                                         .single()
                                                         .execute();
        co_return response.object().value(QStringLiteral("id")).toString();
    } catch (...) {
        insertFailure = std::current_exception();
    }
    // The backend keeps one company per owner: a refused insert may mean another caller was first.
    if (const std::optional<QString> existing = co_await resolveCompanyId())
        co_return *existing;
    // No company turned up, so the refusal had another cause: the caller gets the failure of the
    // insert itself.
    std::rethrow_exception(insertFailure);
}

// --- account operations --------------------------------------------------------------------------

QCoro::Task<supabase::AuthResponse> SupabaseService::signIn(QString email, QString password)
{
    co_await ensureInitialized();
    // The bound covers the sign-in request alone; time spent waiting for the client to start is
    // not counted.
    const supabase::AuthResponse response =
        co_await boundedBy(client().auth().signInWithPassword(email, password), kSignInBound, [] {
            throw supabase::TimeoutException(QStringLiteral("Sign-in timed out after 12s"));
        });
    // Either a session or a user is enough; only an answer with neither is refused.
    if (!response.session && !response.user)
        throw AppException(QStringLiteral("Invalid sign-in response from Supabase."));
    co_return response;
}

// Tries the client library first and sends the request directly only after a gateway timeout,
// which shows as a TimeoutException or in the failure's text. Other failures, the missing user and
// session among them, go to the caller without a second attempt.
QCoro::Task<supabase::AuthResponse> SupabaseService::signUp(QString email, QString password)
{
    co_await ensureInitialized();
    const QString redirectTo = BuildSettings::emailConfirmationUrl();
    try {
        const supabase::AuthResponse response = co_await client().auth().signUp(email, password, redirectTo);
        if (!response.user && !response.session)
            throw AppException(QStringLiteral("Sign up failed: no user or session was returned."));
        co_return response;
    } catch (const supabase::TimeoutException &) {
        // The gateway gave up waiting; the account may still need creating: go direct below.
    } catch (const std::exception &failure) {
        const QString text = failureText(failure);
        // A text with "504" in it goes on to the direct request, while "invalid email" is
        // rethrown.
        if (!text.contains(QStringLiteral("504")) && !text.contains(QStringLiteral("Gateway Timeout")))
            throw;
    }
    // Stands after the handlers because a catch block cannot await.
    co_return co_await directSignUp(email, password, redirectTo);
}

QCoro::Task<supabase::AuthResponse> SupabaseService::directSignUp(QString email, QString password, QString redirectTo)
{
    supabase::HttpGateway &gateway = client().gateway();
    QString base = gateway.projectUrl();
    // A base ending in "//" loses both slashes, so the path below follows exactly one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Encoding keeps a "+" or "&" in the key from being read as query syntax.
    const QUrl url(base + QStringLiteral("/auth/v1/signup?apikey=") +
                       QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(gateway.anonKey()))),
                   QUrl::TolerantMode);
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("apikey", gateway.anonKey());
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("redirect_to"), redirectTo},
                           {QStringLiteral("email_redirect_to"), redirectTo}};

    // The QPointer turns null when the reply is deleted during the wait, which a plain pointer
    // could not show.
    QPointer<QNetworkReply> reply = gateway.network()->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    const std::chrono::milliseconds bound = client().options().requestTimeout;
    // A reply deleted meanwhile (its network manager went away) ends the wait too.
    SignalWait wait = SignalWait::Emitted;
    // A reply that has finished does not emit finished() again, so waiting for it would only run
    // into the bound.
    if (!reply->isFinished())
        wait = co_await waitForSignal(reply.data(), &QNetworkReply::finished, bound);
    // Has to come before any use of the reply, which no longer exists in this case.
    if (!reply || wait == SignalWait::SenderGone)
        throw supabase::TransportException(QStringLiteral("The request was cancelled."));
    if (wait == SignalWait::TimedOut) {
        reply->abort();
        reply->deleteLater();
        throw supabase::TimeoutException(QStringLiteral("The request timed out after %1 ms.").arg(bound.count()));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    const QString errorText = reply->errorString();
    // Status, body and error text are copied out by now, so the checks below can throw without
    // needing the reply or leaking it.
    reply->deleteLater();
    // The status attribute is absent when no HTTP answer arrived, as after a refused connection,
    // and toInt() then gives 0.
    if (status == 0)
        throw supabase::TransportException(QStringLiteral("Connection failed: %1").arg(errorText), 0,
                                           QStringLiteral("network"));
    // The body goes into the message because it carries the backend's reason; the error text of
    // the reply is used only when there was no answer.
    if (status >= 400)
        throw AppException(QStringLiteral("Supabase signup failed (%1): %2").arg(status).arg(QString::fromUtf8(answer)));
    co_return supabase::AuthResponse::fromJson(QJsonDocument::fromJson(answer).object(),
                                               QDateTime::currentSecsSinceEpoch());
}

QCoro::Task<> SupabaseService::updatePassword(QString newPassword)
{
    co_await ensureInitialized();
    try {
        supabase::UserAttributes attributes;
        attributes.password = newPassword;
        const supabase::User user = co_await client().auth().updateUser(attributes);
        if (user.id.isEmpty())
            throw AppException(QStringLiteral("Password update failed"));
    } catch (const std::exception &failure) {
        const QString text = failureText(failure);
        // The missing session is known only by the failure's text. The comparison is
        // case-sensitive: "Session is missing" matches, "session missing" does not.
        if (text.contains(QStringLiteral("AuthSessionMissingException")) ||
            (text.contains(QStringLiteral("Session")) && text.contains(QStringLiteral("missing"))))
            throw AppException(QStringLiteral(
                "Unable to update password because the recovery session is missing. Open the reset link again."));
        // A bare throw keeps the exception's own type; throwing `failure` would cut it down to
        // std::exception.
        throw;
    }
}

QCoro::Task<> SupabaseService::signOut()
{
    // Comes first, so the id is forgotten even when no client runs or the sign-out below fails.
    clearCompanyIdCache();
    if (!clientRuns())
        co_return;
    co_await client().auth().signOut();
}

QCoro::Task<> SupabaseService::repairLegacyAccountPassword(QString email, QString firebaseIdToken, QString password)
{
    co_await ensureInitialized();
    supabase::FunctionInvokeOptions options;
    options.body = QJsonObject{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("firebase_id_token"), firebaseIdToken}};
    options.timeout = std::chrono::milliseconds(kRepairBound);
    const supabase::FunctionResponse response =
        co_await client().functions().invoke(QStringLiteral("repair-legacy-account"), options);
    if (response.status == 200)
        co_return;
    // Data that is not an object gives an undefined value here and so ends in the general message.
    // An error "Bad token" is thrown as that text, and an error object {"code":7} as its compact
    // JSON.
    const QJsonValue error = response.data.toObject().value(QStringLiteral("error"));
    if (!error.isUndefined() && !error.isNull())
        throw AppException(jsonText(error));
    throw AppException(QStringLiteral("Legacy data account repair failed."));
}

// --- test seams ----------------------------------------------------------------------------------

void SupabaseService::setClientStart(ClientStart start)
{
    g_clientStart = std::move(start);
}

// runStart() reads the bound when it begins, so set it before the start it is meant to limit.
void SupabaseService::setStartBound(std::chrono::milliseconds bound)
{
    g_startBound = bound;
}

// Puts the globals back as at process start, the replaced start function and bound included, so
// the next initialize() begins anew. The client and the flight go through deleteLater(), since
// code on the stack may still be using them.
void SupabaseService::resetForTesting()
{
    if (g_client)
        g_client->deleteLater();
    g_client = nullptr;
    g_started = false;
    if (g_startFlight)
        g_startFlight->deleteLater();
    g_startFlight = nullptr;
    clearCompanyIdCache();
    g_clientStart = {};
    g_startBound = kStartBound;
}

} // namespace kestrel
