/*
 * Routes auth requests to handlers that check the input, call the database through an AuthStore
 * made for that one request, and shape the answer. handle checks the project key before it looks
 * up the route. Sign-up, password and refresh requests that yield a SessionGrant end in
 * sessionAnswer, where the issuer turns the grant into tokens. Handlers stop early by throwing
 * through fail, so the code after a check may rely on it. They are const and keep nothing from one
 * request to the next.
 */
#include "backend/server/auth/auth_service.h"

#include "backend/server/auth/auth_error.h"
#include "backend/server/core/caller.h"
#include "backend/server/core/nul_text.h"

#include <QJsonDocument>
#include <QUuid>

namespace kestrel::backend {
namespace auth {

namespace {

// 1048576 bytes. A body of exactly this size still passes, since parseBody refuses only what is
// larger.
constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

const QString kValidationFailed = QStringLiteral("validation_failed");

// An empty or blank body counts as an empty object, so a missing field is met by the handler's own
// checks and not reported as bad JSON. An array or a bare value at the top level is refused.
QJsonObject parseBody(const ApiRequest &request)
{
    if (request.body.size() > kMaxBodyBytes)
        fail(request, 413, QStringLiteral("request_too_large"), QStringLiteral("Request body too large"));
    if (request.body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(request, 400, QStringLiteral("bad_json"), QStringLiteral("Could not parse request body as JSON"));
    // PostgreSQL text cannot hold a NUL character, so such a body is refused here, before its
    // values reach a query.
    if (holdsNul(QJsonValue(document.object())))
        fail(request, 400, kValidationFailed, QStringLiteral("Request body must not contain NUL characters"));
    return document.object();
}

// A text field that may be absent or null; any other kind of value is refused.
QString textField(const ApiRequest &request, const QJsonObject &body, const QString &name)
{
    // value() gives Undefined for a missing key. Absent and null both come back as a null QString,
    // which isEmpty() does not tell from "", so a caller that needs the difference has to look at
    // the body itself, as updateUser does.
    const QJsonValue value = body.value(name);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        fail(request, 400, QStringLiteral("bad_json"), QStringLiteral("Field \"%1\" must be a string").arg(name));
    return value.toString();
}

// Keeps "not given" (nullopt) apart from an empty object. updateUser needs the difference, as {}
// is still sent on as an update; signUp folds both into {}.
std::optional<QJsonObject> objectField(const ApiRequest &request, const QJsonObject &body, const QString &name)
{
    const QJsonValue value = body.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        fail(request, 400, QStringLiteral("bad_json"), QStringLiteral("Field \"%1\" must be an object").arg(name));
    return value.toObject();
}

// The query parameter wins, even when it is empty; after it comes the first of the two body keys
// that holds a string. With redirect_to=/a in the query and {"email_redirect_to":"/b"} in the body
// the result is "/a". A body value of another type is passed over here, where textField would
// refuse it.
QString redirectTarget(const ApiRequest &request, const QJsonObject &body)
{
    if (request.hasQuery(QStringLiteral("redirect_to")))
        return request.queryValue(QStringLiteral("redirect_to"));
    for (const QString &key : {QStringLiteral("email_redirect_to"), QStringLiteral("redirect_to")}) {
        if (body.value(key).isString())
            return body.value(key).toString();
    }
    return {};
}

// The gateway in front of the service refuses a missing or foreign project key.
void requireProjectKey(const CallerResolution &resolution)
{
    // An InvalidToken failure passes, so that routes which need no signed-in user, such as /token,
    // still reach their handler; requireSession refuses it where a user is needed. These two
    // answers are thrown directly and not through fail, because they carry a message and a hint in
    // place of the auth error shape.
    if (resolution.failure == CallerFailure::MissingApiKey) {
        throw HttpError(ApiResponse::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("No API key found in request")},
                             {QStringLiteral("hint"), QStringLiteral("No `apikey` request header or url param was found.")}}));
    }
    if (resolution.failure == CallerFailure::InvalidApiKey) {
        throw HttpError(ApiResponse::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")},
                             {QStringLiteral("hint"), QStringLiteral("Double check your Supabase `anon` or `service_role` API key.")}}));
    }
}

} // namespace

AuthService::AuthService(const ServerContext &context)
    : m_context(context)
    , m_issuer(context)
{
}

BodyPlan AuthService::bodyPlan(const ApiRequest &request, const QString &) const
{
    // The limit does not depend on the path. The refusal is built up front from this request, so
    // it already has the body shape that its version header asks for, and it matches the one
    // parseBody gives.
    return BodyPlan{kMaxBodyBytes, errorResponse(request, 413, QStringLiteral("request_too_large"), QStringLiteral("Request body too large")),
                    nullptr};
}

ApiResponse AuthService::handle(const ApiRequest &request, const QString &subPath)
{
    const CallerResolution resolution = resolveCaller(request, m_context.jwtSecret, m_context.nowSeconds(), m_context.options.clockSkewSeconds);
    // Comes before the route lookup, so a missing or invalid key gives 401 even on an unknown
    // path.
    requireProjectKey(resolution);

    // One row for each pair of path and method. A path may appear more than once, as /user does,
    // so the loop below must go on after a row whose method does not fit.
    struct Route {
        const char *path;
        const char *method;
        ApiResponse (AuthService::*handler)(const ApiRequest &) const;
    };
    static const Route routes[] = {
        {"/signup", "POST", &AuthService::signUp},   {"/token", "POST", &AuthService::token},
        {"/user", "GET", &AuthService::getUser},     {"/user", "PUT", &AuthService::updateUser},
        {"/logout", "POST", &AuthService::logout},   {"/recover", "POST", &AuthService::recover},
        {"/settings", "GET", &AuthService::settings},
    };
    // Tells 405 from 404. DELETE /user matches two rows by path and neither by method, so it ends
    // in 405; DELETE /users matches no path and ends in 404.
    bool knownPath = false;
    for (const Route &route : routes) {
        if (subPath != QLatin1String(route.path))
            continue;
        knownPath = true;
        // HEAD runs the GET handler, so it goes through the same checks and gets the same status.
        if (request.method == route.method || (request.method == "HEAD" && qstrcmp(route.method, "GET") == 0))
            return (this->*route.handler)(request);
    }
    if (knownPath)
        return errorResponse(request, 405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed"));
    return errorResponse(request, 404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

// The common end of sign-up, password and refresh, which keeps their session answers in one shape.
ApiResponse AuthService::sessionAnswer(const ApiRequest &request, const SessionGrant &grant) const
{
    return withApiVersion(request, ApiResponse::json(200, m_issuer.session(request, grant)));
}

// Answers in one of two shapes: a whole session when the store opened one, which it does under
// autoconfirm, or else the bare user object.
ApiResponse AuthService::signUp(const ApiRequest &request) const
{
    const QJsonObject body = parseBody(request);
    const QString email = textField(request, body, QStringLiteral("email"));
    const QString password = textField(request, body, QStringLiteral("password"));
    const QString phone = textField(request, body, QStringLiteral("phone"));
    const QJsonObject metadata = objectField(request, body, QStringLiteral("data")).value_or(QJsonObject{});

    // The order of the two checks picks the error. A phone without an email is a phone sign-up,
    // with or without a password; the anonymous case is left for a request with no email, phone or
    // password. A password alone passes both checks and goes on to the store.
    if (email.trimmed().isEmpty() && !phone.trimmed().isEmpty())
        fail(request, 422, QStringLiteral("phone_provider_disabled"), QStringLiteral("Phone signups are disabled"));
    if (email.trimmed().isEmpty() && password.isEmpty())
        fail(request, 422, QStringLiteral("anonymous_provider_disabled"), QStringLiteral("Anonymous sign-ins are disabled"));

    const AuthStore::SignUp result = AuthStore(m_context, request)
                                         .signUp(email, password, metadata, m_context.options.authAutoconfirm,
                                                 redirectTarget(request, body));
    if (result.grant)
        return sessionAnswer(request, *result.grant);
    return withApiVersion(request, ApiResponse::json(200, result.user));
}

ApiResponse AuthService::token(const ApiRequest &request) const
{
    // parseBody looks at the body alone, so the query needs its own check.
    if (holdsNul(request.query))
        fail(request, 400, kValidationFailed, QStringLiteral("Query parameters must not contain NUL characters"));
    const QString grantType = request.queryValue(QStringLiteral("grant_type"));
    const QJsonObject body = parseBody(request);
    if (grantType == QLatin1String("password"))
        return passwordGrant(request, body);
    if (grantType == QLatin1String("refresh_token"))
        return refreshGrant(request, body);
    // Reached for a missing or unknown grant type. fail is [[noreturn]], so no return statement
    // has to follow it.
    fail(request, 400, QStringLiteral("invalid_credentials"), QStringLiteral("unsupported_grant_type"));
}

ApiResponse AuthService::passwordGrant(const ApiRequest &request, const QJsonObject &body) const
{
    // All three fields are read before the checks, so a value of the wrong type is refused as
    // bad_json first. When both email and phone are given, the email is used and the phone is
    // ignored.
    const QString email = textField(request, body, QStringLiteral("email"));
    const QString phone = textField(request, body, QStringLiteral("phone"));
    const QString password = textField(request, body, QStringLiteral("password"));
    if (email.trimmed().isEmpty() && phone.trimmed().isEmpty())
        fail(request, 400, kValidationFailed, QStringLiteral("missing email or phone"));
    // No phone accounts exist here, so a phone sign-in can only fail like a wrong password.
    if (email.trimmed().isEmpty())
        fail(request, 400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
    return sessionAnswer(request, AuthStore(m_context, request).signInWithPassword(email, password));
}

ApiResponse AuthService::refreshGrant(const ApiRequest &request, const QJsonObject &body) const
{
    // No requireSession here: the refresh token stands for the session by itself, so a client
    // whose access token has expired can still renew it. Trimming makes a token of blanks count as
    // missing.
    const QString refreshToken = textField(request, body, QStringLiteral("refresh_token")).trimmed();
    if (refreshToken.isEmpty())
        fail(request, 400, kValidationFailed, QStringLiteral("refresh_token required"));
    return sessionAnswer(request, AuthStore(m_context, request).refresh(refreshToken));
}

// Turns the bearer token into a user id and a session id, with a separate refusal for each thing
// that can be wrong. It looks at the token only; whether the session is still live is settled by
// AuthStore::checkedSessionUser.
AuthService::Session AuthService::requireSession(const ApiRequest &request) const
{
    if (request.header("authorization").trimmed().isEmpty())
        fail(request, 401, QStringLiteral("no_authorization"), QStringLiteral("This endpoint requires a Bearer token"));
    // handle has resolved the caller too, but used the result just for the key check and does not
    // pass it on, so it is worked out again here.
    const CallerResolution resolution = resolveCaller(request, m_context.jwtSecret, m_context.nowSeconds(), m_context.options.clockSkewSeconds);
    if (resolution.failure == CallerFailure::InvalidToken)
        fail(request, 403, QStringLiteral("bad_jwt"),
             QStringLiteral("invalid JWT: unable to parse or verify signature, %1").arg(jwt::describe(resolution.tokenFailure)));
    const Caller &caller = resolution.caller;
    // QUuid gives a null id for text that is not a UUID, so a malformed sub claim is refused in
    // the same way as a missing one. The session_id claim below is treated alike.
    const QUuid userId(caller.userId());
    if (!caller.userToken || userId.isNull())
        fail(request, 403, QStringLiteral("bad_jwt"), QStringLiteral("invalid claim: missing sub claim"));
    const QUuid sessionId(caller.claims.value(QStringLiteral("session_id")).toString());
    if (sessionId.isNull())
        fail(request, 403, QStringLiteral("session_not_found"), QStringLiteral("Session from session_id claim in JWT does not exist"));
    // Writing the ids back from the parsed values gives them one form: lower case, with hyphens,
    // without braces. checkedSessionUser compares the user id as text, so the form matters.
    return Session{userId.toString(QUuid::WithoutBraces), sessionId.toString(QUuid::WithoutBraces)};
}

ApiResponse AuthService::getUser(const ApiRequest &request) const
{
    const Session session = requireSession(request);
    const QJsonObject user = AuthStore(m_context, request).sessionUser(session.userId, session.sessionId);
    return withApiVersion(request, ApiResponse::json(200, user));
}

ApiResponse AuthService::updateUser(const ApiRequest &request) const
{
    const Session session = requireSession(request);
    const QJsonObject body = parseBody(request);
    // nullopt means "leave as it is", while an empty string is a value and is sent on. textField
    // returns empty text for an absent field as well, so the body is tested before it is called.
    // With none of the three fields given, the store returns the current user unchanged.
    std::optional<QString> password;
    if (!body.value(QStringLiteral("password")).isUndefined() && !body.value(QStringLiteral("password")).isNull())
        password = textField(request, body, QStringLiteral("password"));
    std::optional<QString> email;
    if (!body.value(QStringLiteral("email")).isUndefined() && !body.value(QStringLiteral("email")).isNull())
        email = textField(request, body, QStringLiteral("email"));
    const std::optional<QJsonObject> metadata = objectField(request, body, QStringLiteral("data"));

    const QJsonObject user = AuthStore(m_context, request)
                                 .updateUser(session.userId, session.sessionId, password, email, metadata,
                                             m_context.options.authAutoconfirm);
    return withApiVersion(request, ApiResponse::json(200, user));
}

ApiResponse AuthService::logout(const ApiRequest &request) const
{
    QString scope = request.queryValue(QStringLiteral("scope"));
    if (scope.isEmpty())
        scope = QStringLiteral("global");
    // Checked before the session, so an unsupported scope gives 400 even without a token. left(40)
    // limits how much of the caller's text is repeated in the message.
    if (scope != QLatin1String("global") && scope != QLatin1String("local") && scope != QLatin1String("others"))
        fail(request, 400, kValidationFailed, QStringLiteral("Unsupported logout scope \"%1\"").arg(scope.left(40)));
    const Session session = requireSession(request);
    AuthStore(m_context, request).logout(session.userId, session.sessionId, scope);
    return withApiVersion(request, ApiResponse::empty(204));
}

ApiResponse AuthService::recover(const ApiRequest &request) const
{
    const QJsonObject body = parseBody(request);
    AuthStore(m_context, request).recover(textField(request, body, QStringLiteral("email")), redirectTarget(request, body));
    // The same answer whether or not the address has an account.
    return withApiVersion(request, ApiResponse::json(200, QJsonObject{}));
}

ApiResponse AuthService::settings(const ApiRequest &request) const
{
    // These values mirror what the handlers do: signUp refuses phone and anonymous sign-ups, so
    // both are false. mailer_autoconfirm is the same option that signUp and updateUser hand to the
    // store. Change the fixed values together with the handlers.
    const QJsonObject external{{QStringLiteral("email"), true},   {QStringLiteral("phone"), false},
                               {QStringLiteral("anonymous_users"), false}};
    return withApiVersion(request, ApiResponse::json(200, QJsonObject{
                                                              {QStringLiteral("external"), external},
                                                              {QStringLiteral("disable_signup"), false},
                                                              {QStringLiteral("mailer_autoconfirm"), m_context.options.authAutoconfirm},
                                                              {QStringLiteral("phone_autoconfirm"), false},
                                                              {QStringLiteral("sms_provider"), QString()},
                                                              {QStringLiteral("saml_enabled"), false},
                                                          }));
}

} // namespace auth

// The service keeps a reference to the context, which must therefore outlive the returned object.
std::unique_ptr<Service> makeAuthService(ServerContext &context)
{
    return std::make_unique<auth::AuthService>(context);
}

} // namespace kestrel::backend
