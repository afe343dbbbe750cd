/*
 * Turns a SessionGrant into the session JSON a client gets after signing in or refreshing. session
 * reads the clock, has accessTokenClaims build the claims for that moment and signs them with the
 * context's secret. The refresh token and the user pass through from the grant as they are, and
 * nothing is stored.
 */
#include "backend/server/auth/session_issuer.h"

#include "backend/server/core/jwt.h"

#include <QJsonArray>

namespace kestrel::backend::auth {

namespace {

QString issuer(const ApiRequest &request, const ServerOptions &options)
{
    QString host = QString::fromUtf8(request.header("host")).trimmed();
    if (host.isEmpty())
        host = QStringLiteral("%1:%2").arg(options.host.toString()).arg(options.port);
    return QStringLiteral("http://%1/auth/v1").arg(host);
}

} // namespace

SessionIssuer::SessionIssuer(const ServerContext &context)
    : m_context(context)
{
}

QJsonObject SessionIssuer::accessTokenClaims(const ApiRequest &request, const SessionGrant &grant, qint64 now) const
{
    const QJsonObject &user = grant.user;
    // Uses the time of the sign-in and not now, so it stays the same over refreshes while iat and
    // exp move on.
    const QJsonArray amr{QJsonObject{{QStringLiteral("method"), QStringLiteral("password")},
                                     {QStringLiteral("timestamp"), grant.signedInAt}}};
    return QJsonObject{
        {QStringLiteral("iss"), issuer(request, m_context.options)},
        {QStringLiteral("sub"), user.value(QStringLiteral("id"))},
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("exp"), now + m_context.options.accessTokenLifetimeSeconds},
        {QStringLiteral("iat"), now},
        {QStringLiteral("email"), user.value(QStringLiteral("email")).toString()},
        {QStringLiteral("phone"), user.value(QStringLiteral("phone")).toString()},
        {QStringLiteral("app_metadata"), user.value(QStringLiteral("app_metadata")).toObject()},
        {QStringLiteral("user_metadata"), user.value(QStringLiteral("user_metadata")).toObject()},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("aal"), QStringLiteral("aal1")},
        {QStringLiteral("amr"), amr},
        {QStringLiteral("session_id"), grant.sessionId},
        {QStringLiteral("is_anonymous"), user.value(QStringLiteral("is_anonymous")).toBool(false)},
    };
}

QJsonObject SessionIssuer::session(const ApiRequest &request, const SessionGrant &grant) const
{
    // A single clock reading keeps exp in the token equal to expires_at in the answer: 1000 with a
    // lifetime of 3600 gives 4600 in both.
    const qint64 now = m_context.nowSeconds();
    const qint64 lifetime = m_context.options.accessTokenLifetimeSeconds;
    return QJsonObject{
        {QStringLiteral("access_token"), QString::fromLatin1(jwt::sign(accessTokenClaims(request, grant, now), m_context.jwtSecret))},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("expires_in"), lifetime},
        {QStringLiteral("expires_at"), now + lifetime},
        {QStringLiteral("refresh_token"), grant.refreshToken},
        {QStringLiteral("user"), grant.user},
    };
}

} // namespace kestrel::backend::auth
