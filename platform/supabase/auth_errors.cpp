/*
 * Turns a failed auth answer into an exception, drawing message and code from whichever body shape
 * the server used. A vanished session gets its own type so callers can end it locally, and a
 * separate status test tells which failures are worth retrying.
 */
#include "platform/supabase/auth_errors.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::supabase {

namespace {

constexpr QLatin1StringView kApiVersion2024("2024-01-01");

QString errorMessage(const QJsonObject &body, const QByteArray &raw)
{
    // The first key holding a string wins: with both "error" and "msg" present, "msg" is used.
    for (const char *key : {"msg", "message", "error_description", "error"}) {
        const QJsonValue value = body.value(QLatin1StringView(key));
        if (value.isString())
            return value.toString();
    }
    return raw.isEmpty() ? QStringLiteral("Unexpected empty answer from the auth service") : QString::fromUtf8(raw);
}

QString errorCode(const HttpAnswer &answer, const QJsonObject &body)
{
    // Dates in this header compare as text.
    const QByteArray version = answer.header("X-Supabase-Api-Version");
    const QJsonValue code = body.value(QLatin1StringView("code"));
    // A "code" that is a number, or that comes without a recent enough version header, is passed
    // over for "error_code" and then the header.
    if (!version.isEmpty() && QLatin1StringView(version) >= kApiVersion2024 && code.isString())
        return code.toString();
    const QJsonValue legacy = body.value(QLatin1StringView("error_code"));
    if (legacy.isString())
        return legacy.toString();
    return QString::fromUtf8(answer.header("x-sb-error-code"));
}

} // namespace

void throwAuthError(const HttpAnswer &answer)
{
    // A body that is not a JSON object becomes an empty one, so errorMessage() falls back to the
    // raw text.
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    const QString message = errorMessage(body, answer.body);
    const QString code = errorCode(answer, body);
    if (code == QLatin1StringView("session_not_found"))
        throw AuthSessionMissingException(message, answer.status, code);
    throw AuthException(message, answer.status, code);
}

bool isRetryableAuthStatus(int status)
{
    // 429: a rate limit passes; 5xx and the CDN's 52x: the service is down, not the session.
    return status == 429 || (status >= 500 && status <= 504) || (status >= 520 && status <= 530);
}

} // namespace kestrel::supabase
