#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// One person of the company's team, a row of `team_members`. Fields may be changed in place: the
// editor changes a loaded record before writing it back.
struct TeamMember {
    QString id;
    QString companyId;
    QString fullName;
    QString email;
    QString role = QStringLiteral("member");
    std::optional<QString> department;
    std::optional<QString> phone;
    std::optional<double> salary; // rand a month
    bool companionAccess = false;
    std::optional<QString> companionRef; // the companion access code: a secret, never logged
    bool isActive = true;
    std::optional<QDateTime> joinedAt;
    std::optional<int> payDate; // day of the month, 1 to 31

    // First letters of the first and last word, upper-cased; one letter for one word; "?" for none.
    QString initials() const;

    // Throws JsonTypeError when id, company_id, full_name, email or created_at is missing, a value
    // has the wrong type, or created_at is not an ISO 8601 timestamp.
    static TeamMember fromRow(const QJsonObject &row);
    // The columns of a write: never id or created_at; optional columns only when they hold a value.
    QJsonObject toRow() const;

    friend bool operator==(const TeamMember &, const TeamMember &) = default;
};

} // namespace kestrel
