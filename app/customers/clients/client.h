#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

// A customer or prospect of the company, a row of `clients`. The editor changes a loaded record in
// place before writing it back.
struct Client {
    QString id;
    QString name;
    std::optional<QString> contactPerson;
    QString email;
    QString phone;
    std::optional<QString> vatNumber;
    QString address;
    std::optional<QString> city;
    std::optional<QString> province;
    std::optional<QString> postalCode;
    // "active", "lead", "prospect" or "inactive" in the app; any other stored text passes through.
    QString status = QStringLiteral("active");
    QStringList tags;
    std::optional<QString> notes;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Throws JsonTypeError when id, name, created_at or updated_at is missing, a value has the
    // wrong type, or a timestamp is not ISO 8601. Null email, phone and address read as empty
    // texts, a null status as "active", null tags as none.
    static Client fromRow(const QJsonObject &row);
    // The columns of an insert: never id or company_id; optional texts only when not empty.
    QJsonObject toRow() const;
    // As toRow, with null for every empty optional text, so an emptied field is cleared.
    QJsonObject toUpdateRow() const;
    // One or two upper-case letters for an avatar: first and last word, else the first character,
    // else "?".
    QString initials() const;

    friend bool operator==(const Client &, const Client &) = default;
};

} // namespace kestrel
