#include "platform/identity/identity_user.h"

namespace kestrel::identity {

bool IdentityUser::tokenExpiresWithin(qint64 marginSeconds, const QDateTime &now) const
{
    return !expiresAt.isValid() || now.secsTo(expiresAt) < marginSeconds;
}

QJsonObject IdentityUser::toJson() const
{
    return {
        {QStringLiteral("uid"), uid},
        {QStringLiteral("email"), email},
        {QStringLiteral("emailVerified"), emailVerified},
        {QStringLiteral("idToken"), idToken},
        {QStringLiteral("refreshToken"), refreshToken},
        // Milliseconds since the epoch as a string: exact, and JSON numbers are doubles.
        {QStringLiteral("expiresAt"), expiresAt.isValid() ? QString::number(expiresAt.toMSecsSinceEpoch()) : QString()},
    };
}

std::optional<IdentityUser> IdentityUser::fromJson(const QJsonObject &json)
{
    IdentityUser user;
    user.uid = json.value(QStringLiteral("uid")).toString();
    user.email = json.value(QStringLiteral("email")).toString();
    user.emailVerified = json.value(QStringLiteral("emailVerified")).toBool();
    user.idToken = json.value(QStringLiteral("idToken")).toString();
    user.refreshToken = json.value(QStringLiteral("refreshToken")).toString();
    bool valid = false;
    const qint64 expiresMs = json.value(QStringLiteral("expiresAt")).toString().toLongLong(&valid);
    if (valid)
        user.expiresAt = QDateTime::fromMSecsSinceEpoch(expiresMs, Qt::UTC);
    // Without a refresh token the session cannot be continued, so there is nothing to restore.
    if (user.uid.isEmpty() || user.refreshToken.isEmpty())
        return std::nullopt;
    return user;
}

} // namespace kestrel::identity
