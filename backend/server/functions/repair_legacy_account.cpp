/*
 * Sets a password for an account once the caller has proved its e-mail address with an identity
 * provider token. handle() goes from cheap to costly checks: method and size, JSON shape, the
 * token itself, the provider's lookup, then the comparison of that account with the request. The
 * password is written only after all of them pass, and a failed check returns at once with its own
 * status and text.
 */
#include "backend/server/functions/repair_legacy_account.h"

#include "backend/server/auth/auth_store.h"
#include "backend/server/core/nul_text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::backend {

namespace {

constexpr qsizetype kMaxBodyBytes = 64 * 1024;

ApiResponse refusal(int status, const QString &error)
{
    return ApiResponse::json(status, QJsonObject{{QStringLiteral("error"), error}});
}

QString normalizedEmail(const QString &email)
{
    // Both sides of the address comparison and the later write use this form, so outer spaces and
    // letter case make no difference.
    return email.trimmed().toLower();
}


} // namespace

// The settings are filled by position, so their order must match the struct; the last value is the
// key fetch time-out in milliseconds.
RepairLegacyAccount::RepairLegacyAccount(const ServerContext &context, IdentityClient identity,
                                         IdTokenVerifier::KeyFetcher fetcher)
    : m_context(context)
    , m_identity(std::move(identity))
    , m_verifier(IdTokenVerifier::Settings{context.options.identityProjectId, context.options.identityKeysUrl,
                                           context.options.identityEmulator, 10000},
                 context.nowSeconds, std::move(fetcher))
{
}

ApiResponse RepairLegacyAccount::handle(const ApiRequest &request) const
{
    if (request.method != "POST")
        return refusal(405, QStringLiteral("Method not allowed"));
    if (request.body.size() > kMaxBodyBytes)
        return refusal(413, QStringLiteral("Request body too large"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refusal(400, QStringLiteral("Request body must be a JSON object"));
    const QJsonObject body = document.object();
    // The whole body is checked, including fields this function ignores.
    if (holdsNul(QJsonValue(body)))
        return refusal(400, QStringLiteral("Request body must not contain NUL characters"));
    const QJsonValue email = body.value(QStringLiteral("email"));
    const QJsonValue password = body.value(QStringLiteral("password"));
    const QJsonValue idToken = body.value(QStringLiteral("firebase_id_token"));
    if (!email.isString() || !password.isString() || !idToken.isString())
        return refusal(400, QStringLiteral("email, password and firebase_id_token are required texts"));
    // The password is not trimmed, so one made of spaces passes here and is handed on as typed.
    if (normalizedEmail(email.toString()).isEmpty() || password.toString().isEmpty() || idToken.toString().trimmed().isEmpty())
        return refusal(400, QStringLiteral("email, password and firebase_id_token must not be empty"));

    // The verifier and the lookup get the same trimmed bytes, so both judge one token.
    const QByteArray token = idToken.toString().trimmed().toUtf8();
    // The provider's look-up alone is not proof: the token must be the provider's own, for this
    // project, and current.
    const IdTokenCheck check = m_verifier.verify(token);
    if (check.result == IdTokenCheck::Result::KeysUnavailable)
        return refusal(502, QStringLiteral("The identity provider could not be reached"));
    if (check.result != IdTokenCheck::Result::Valid) {
        // The reason goes to the log alone; the caller gets the same text as for the other token
        // refusals.
        qInfo("kestrel_backend: repair-legacy-account refused an identity token (%s)", qPrintable(check.reason));
        return refusal(401, QStringLiteral("Invalid identity token"));
    }
    const IdentityLookup lookup = m_identity.lookup(token);
    switch (lookup.status) {
    case IdentityLookup::Status::Unavailable:
        return refusal(502, QStringLiteral("The identity provider could not be reached"));
    case IdentityLookup::Status::InvalidToken:
        return refusal(401, QStringLiteral("Invalid identity token"));
    case IdentityLookup::Status::Found:
        break;
    }
    // The account the provider returned must be the one named by the token's checked sub claim.
    if (lookup.account.localId != check.subject)
        return refusal(401, QStringLiteral("Invalid identity token"));
    if (lookup.account.disabled)
        return refusal(403, QStringLiteral("The identity account is disabled"));
    if (normalizedEmail(lookup.account.email).isEmpty() ||
        normalizedEmail(lookup.account.email) != normalizedEmail(email.toString()))
        return refusal(403, QStringLiteral("The e-mail address does not match the identity token"));
    // An unverified address does not show that the token's holder owns it, so it must not lead to
    // a password change.
    if (!lookup.account.emailVerified)
        return refusal(403, QStringLiteral("The e-mail address is not verified"));

    try {
        auth::AuthStore(m_context, request).setPasswordForEmail(normalizedEmail(email.toString()), password.toString());
    } catch (const HttpError &error) {
        // The auth functions refuse a weak or malformed password in the auth service's shape;
        // this function answers with its own.
        const QJsonObject answer = QJsonDocument::fromJson(error.response().body).object();
        // Takes msg, then message, and an empty text when the body has neither.
        const QString message = answer.value(QStringLiteral("msg")).toString(answer.value(QStringLiteral("message")).toString());
        // A 422 becomes 400, while a 503 stays 503.
        return refusal(error.response().status >= 500 ? error.response().status : 400, message);
    }
    return ApiResponse::json(200, QJsonObject{{QStringLiteral("ok"), true}});
}

} // namespace kestrel::backend
