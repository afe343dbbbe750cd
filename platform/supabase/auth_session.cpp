/*
 * Turns a token answer into a Session and back under the same keys, so what toJson writes can be
 * read by fromJson again. Parsing gives a complete session or nothing. The expiry is kept as an
 * absolute time, which remaining compares with the clock value it is given.
 */
#include "platform/supabase/auth_session.h"

namespace kestrel::supabase {

std::optional<Session> Session::fromJson(const QJsonObject &json, qint64 nowSeconds)
{
    Session session;
    session.accessToken = json.value(QLatin1StringView("access_token")).toString();
    session.refreshToken = json.value(QLatin1StringView("refresh_token")).toString();
    session.expiresIn = json.value(QLatin1StringView("expires_in")).toInteger();
    // A missing or mistyped key reads as an empty string or 0, so this one test rejects absent and
    // wrongly typed values alike.
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty() || session.expiresIn <= 0)
        return std::nullopt;
    const std::optional<User> user = User::fromJson(json.value(QLatin1StringView("user")).toObject());
    if (!user)
        return std::nullopt;
    session.user = *user;
    const QString tokenType = json.value(QLatin1StringView("token_type")).toString();
    if (!tokenType.isEmpty())
        session.tokenType = tokenType;
    // Output of toJson carries this key, so reading it back keeps the original expiry instead of
    // restarting the lifetime from now.
    session.expiresAt = json.value(QLatin1StringView("expires_at")).toInteger();
    if (session.expiresAt <= 0)
        session.expiresAt = nowSeconds + session.expiresIn;
    return session;
}

QJsonObject Session::toJson() const
{
    return QJsonObject{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("token_type"), tokenType},
        {QStringLiteral("expires_in"), expiresIn},
        {QStringLiteral("expires_at"), expiresAt},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("user"), user.toJson()},
    };
}

std::chrono::milliseconds Session::remaining(std::chrono::milliseconds nowSinceEpoch) const
{
    return std::chrono::seconds(expiresAt) - nowSinceEpoch;
}

} // namespace kestrel::supabase
