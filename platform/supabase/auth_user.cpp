/*
 * Copies the known fields out of a user object and keeps the object itself in raw. Since toJson
 * returns raw, changing a named field afterwards does not change the JSON that is written.
 */
#include "platform/supabase/auth_user.h"

namespace kestrel::supabase {

namespace {

QDateTime timestamp(const QJsonObject &json, QLatin1StringView key)
{
    // An absent, null or unparsable value becomes an invalid QDateTime, so check isValid before
    // using it.
    return QDateTime::fromString(json.value(key).toString(), Qt::ISODateWithMs);
}

} // namespace

std::optional<User> User::fromJson(const QJsonObject &json)
{
    const QString id = json.value(QLatin1StringView("id")).toString();
    // The id is the one required field; the others fall back to empty values or false.
    if (id.isEmpty())
        return std::nullopt;
    User user;
    user.id = id;
    user.email = json.value(QLatin1StringView("email")).toString();
    user.phone = json.value(QLatin1StringView("phone")).toString();
    user.role = json.value(QLatin1StringView("role")).toString();
    user.aud = json.value(QLatin1StringView("aud")).toString();
    user.emailConfirmedAt = timestamp(json, QLatin1StringView("email_confirmed_at"));
    user.lastSignInAt = timestamp(json, QLatin1StringView("last_sign_in_at"));
    user.appMetadata = json.value(QLatin1StringView("app_metadata")).toObject();
    user.userMetadata = json.value(QLatin1StringView("user_metadata")).toObject();
    user.isAnonymous = json.value(QLatin1StringView("is_anonymous")).toBool();
    user.raw = json;
    return user;
}

} // namespace kestrel::supabase
