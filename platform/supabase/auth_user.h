#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel::supabase {

// A backend user as the auth service describes it. The whole JSON is kept, so a persisted session
// round-trips fields this struct does not name.
struct User {
    QString id;
    QString email;
    QString phone;
    QString role;
    QString aud;
    QDateTime emailConfirmedAt;
    QDateTime lastSignInAt;
    QJsonObject appMetadata;
    QJsonObject userMetadata;
    bool isAnonymous = false;
    QJsonObject raw;

    // Null when the object carries no user id.
    static std::optional<User> fromJson(const QJsonObject &json);
    QJsonObject toJson() const { return raw; }
};

} // namespace kestrel::supabase
