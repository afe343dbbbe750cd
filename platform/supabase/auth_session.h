#pragma once

#include "platform/supabase/auth_user.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

namespace kestrel::supabase {

// A signed-in session: the bearer token for every request, the one-use token that renews it, and
// when the bearer token runs out (seconds since the epoch).
struct Session {
    QString accessToken;
    QString tokenType = QStringLiteral("bearer");
    QString refreshToken;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0;
    User user;

    // A token answer counts as a session only with both tokens, a lifetime and a user; a missing
    // `expires_at` is taken as now + `expires_in`.
    static std::optional<Session> fromJson(const QJsonObject &json, qint64 nowSeconds);
    QJsonObject toJson() const;

    // Time left before the access token expires (negative once it has).
    std::chrono::milliseconds remaining(std::chrono::milliseconds nowSinceEpoch) const;
};

} // namespace kestrel::supabase
