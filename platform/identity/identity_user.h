#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel::identity {

// The signed-in account as this client knows it. Holds live tokens: keep it out of logs and settings.
struct IdentityUser {
    QString uid;
    QString email;
    bool emailVerified = false;
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt; // when idToken stops being accepted (UTC)

    // The ID token needs renewing when less than `margin` of its life is left.
    bool tokenExpiresWithin(qint64 marginSeconds, const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // The persisted form; fromJson gives none for a record that lacks the uid or the refresh token.
    QJsonObject toJson() const;
    static std::optional<IdentityUser> fromJson(const QJsonObject &json);

    bool operator==(const IdentityUser &) const = default;
};

} // namespace kestrel::identity
