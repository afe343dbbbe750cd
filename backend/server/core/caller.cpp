/*
 * Decides which role a request runs as. The project key is checked first, then a bearer token if
 * one differs from the key; the first failed check ends the work with its reason, and the caller
 * is filled in only on success.
 */
#include "backend/server/core/caller.h"

namespace kestrel::backend {

namespace {

QByteArray bearerToken(const ApiRequest &request)
{
    const QByteArray authorization = request.header("authorization").trimmed();
    // The scheme and its space are 7 characters, matched in any case. Another scheme, or no token,
    // counts as no bearer.
    if (authorization.size() > 7 && authorization.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        return authorization.mid(7).trimmed();
    return {};
}

} // namespace

bool isRequestRole(const QString &role)
{
    return role == QLatin1String("anon") || role == QLatin1String("authenticated") ||
           role == QLatin1String("service_role");
}

CallerResolution resolveCaller(const ApiRequest &request, const QByteArray &secret, qint64 nowSeconds, qint64 skewSeconds)
{
    CallerResolution resolution;
    QByteArray apiKey = request.header("apikey").trimmed();
    // The query is read only when the header is missing or blank.
    if (apiKey.isEmpty())
        apiKey = request.queryValue(QStringLiteral("apikey")).toUtf8();
    if (apiKey.isEmpty()) {
        resolution.failure = CallerFailure::MissingApiKey;
        return resolution;
    }
    const jwt::Verified key = jwt::verify(apiKey, secret, nowSeconds, skewSeconds);
    const QString keyRole = key.claims.value(QStringLiteral("role")).toString();
    // A user's access token, with role authenticated, is refused as a project key even when its
    // signature is good.
    if (!key.ok() || (keyRole != QLatin1String("anon") && keyRole != QLatin1String("service_role"))) {
        resolution.failure = CallerFailure::InvalidApiKey;
        return resolution;
    }

    const QByteArray bearer = bearerToken(request);
    // The key was verified just above, so a bearer that repeats it needs no second check.
    if (bearer.isEmpty() || bearer == apiKey) {
        resolution.caller = Caller{keyRole, key.claims, apiKey, false};
        return resolution;
    }
    const jwt::Verified token = jwt::verify(bearer, secret, nowSeconds, skewSeconds);
    if (!token.ok()) {
        resolution.failure = CallerFailure::InvalidToken;
        resolution.tokenFailure = token.failure;
        return resolution;
    }
    QString role = token.claims.value(QStringLiteral("role")).toString();
    // A verified token without a role gets the least: anon.
    if (role.isEmpty())
        role = QStringLiteral("anon");
    // A good signature is not enough: a token naming the role postgres stops here.
    if (!isRequestRole(role)) {
        resolution.failure = CallerFailure::InvalidToken;
        resolution.tokenFailure = jwt::Failure::Malformed;
        return resolution;
    }
    resolution.caller = Caller{role, token.claims, bearer, role == QLatin1String("authenticated")};
    return resolution;
}

} // namespace kestrel::backend
