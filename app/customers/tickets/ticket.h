#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

// In the order the detail screen offers them.
enum class TicketStatus { Open, InProgress, Resolved, Closed };

// In the order the editor offers them.
enum class TicketPriority { Low, Medium, High, Urgent };

class TicketStatuses {
public:
    static const QList<TicketStatus> &all();
    static QString wireText(TicketStatus status);
    // "Open", "In Progress", "Resolved", "Closed".
    static QString label(TicketStatus status);
    // Any other text reads as Open, the status of a row stored without one.
    static TicketStatus fromWire(const QString &text);
};

class TicketPriorities {
public:
    static const QList<TicketPriority> &all();
    static QString wireText(TicketPriority priority);
    // "Low", "Medium", "High", "Urgent".
    static QString label(TicketPriority priority);
    // Any other text reads as Medium.
    static TicketPriority fromWire(const QString &text);
};

// A client's support request, a row of `tickets`. Immutable by use: a change is a new record with
// the same id.
struct Ticket {
    QString id;
    QString companyId;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    // "TK-" and at least four digits.
    QString ticketNumber;
    QString subject;
    std::optional<QString> description;
    // Wire texts of TicketStatuses and TicketPriorities, kept as stored.
    QString status = QStringLiteral("open");
    QString priority = QStringLiteral("medium");
    QDateTime createdAt;
    QDateTime updatedAt;

    // Throws JsonTypeError when id, company_id, ticket_number, subject or a valid created_at or
    // updated_at is missing, or a value has the wrong type. Null status and priority read as
    // "open" and "medium".
    static Ticket fromJson(const QJsonObject &row);
    // The columns of a write: never the id or timestamps; client id, client name and description
    // only when set.
    QJsonObject toJson() const;
    // The editor's write: as toJson without the status (set only through its own operation, so a
    // change made meanwhile survives), and with null for an unset client link, client name or
    // description, so what the owner cleared is cleared.
    QJsonObject toUpdateJson() const;

    friend bool operator==(const Ticket &, const Ticket &) = default;
};

// The number after the highest "TK-" number among `taken`, at least four digits: none gives
// TK-0001, TK-9999 gives TK-10000. Numbers of another form are ignored, and a deleted ticket's
// number is never handed out again while a higher one stands.
QString nextTicketNumber(const QStringList &taken);

} // namespace kestrel
