/*
 * Turns ticket rows from JSON into Ticket values and back, translates status and priority between
 * enum, wire text and label, and picks the next ticket number. The translations all read two
 * constant tables. Ticket itself keeps status and priority as plain strings, so reading and
 * writing a row bypasses those tables and callers convert only where they need the enum. The
 * update form of a row is derived from the ordinary write form, so a column added to the latter
 * reaches both.
 */
#include "app/customers/tickets/ticket.h"

#include "app/core/json_field_reader.h"
#include "app/core/wire_table.h"

#include <QRegularExpression>

namespace kestrel {

namespace {

// wireText and label both look their value up in this table, so a new enumerator needs a row here
// as well.
constexpr WireText<TicketStatus> kStatusTexts[] = {
    {TicketStatus::Open, "open", "Open"},
    {TicketStatus::InProgress, "in_progress", "In Progress"},
    {TicketStatus::Resolved, "resolved", "Resolved"},
    {TicketStatus::Closed, "closed", "Closed"},
};

constexpr WireText<TicketPriority> kPriorityTexts[] = {
    {TicketPriority::Low, "low", "Low"},
    {TicketPriority::Medium, "medium", "Medium"},
    {TicketPriority::High, "high", "High"},
    {TicketPriority::Urgent, "urgent", "Urgent"},
};

// The pattern in nextTicketNumber spells this prefix out again, so the two have to change
// together.
const QString kPrefix = QStringLiteral("TK-");

} // namespace

const QList<TicketStatus> &TicketStatuses::all()
{
    // Built on the first call and kept for the rest of the program, which is why a reference can
    // be returned.
    static const QList<TicketStatus> statuses = valuesOf(kStatusTexts);
    return statuses;
}

QString TicketStatuses::wireText(TicketStatus status)
{
    return QLatin1String(wireRowOf(kStatusTexts, status).wire);
}

QString TicketStatuses::label(TicketStatus status)
{
    return QLatin1String(wireRowOf(kStatusTexts, status).label);
}

TicketStatus TicketStatuses::fromWire(const QString &text)
{
    return fromWireIn(kStatusTexts, text, TicketStatus::Open);
}

const QList<TicketPriority> &TicketPriorities::all()
{
    static const QList<TicketPriority> priorities = valuesOf(kPriorityTexts);
    return priorities;
}

QString TicketPriorities::wireText(TicketPriority priority)
{
    return QLatin1String(wireRowOf(kPriorityTexts, priority).wire);
}

QString TicketPriorities::label(TicketPriority priority)
{
    return QLatin1String(wireRowOf(kPriorityTexts, priority).label);
}

TicketPriority TicketPriorities::fromWire(const QString &text)
{
    return fromWireIn(kPriorityTexts, text, TicketPriority::Medium);
}

Ticket Ticket::fromJson(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    Ticket t;
    t.id = in.requiredText(QStringLiteral("id"));
    t.companyId = in.requiredText(QStringLiteral("company_id"));
    t.clientId = in.optionalText(QStringLiteral("client_id"));
    t.clientName = in.optionalText(QStringLiteral("client_name"));
    t.ticketNumber = in.requiredText(QStringLiteral("ticket_number"));
    t.subject = in.requiredText(QStringLiteral("subject"));
    t.description = in.optionalText(QStringLiteral("description"));
    // The member's own initial value is passed as the fallback, so the default is written once, in
    // the struct.
    t.status = in.text(QStringLiteral("status"), t.status);
    t.priority = in.text(QStringLiteral("priority"), t.priority);
    t.createdAt = in.requiredTimestamp(QStringLiteral("created_at"));
    t.updatedAt = in.requiredTimestamp(QStringLiteral("updated_at"));
    return t;
}

QJsonObject Ticket::toJson() const
{
    QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("ticket_number"), ticketNumber},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("status"), status},
        {QStringLiteral("priority"), priority},
    };
    // Only an unset optional is left out; one that holds an empty text is still written, as an
    // empty text.
    if (clientId)
        row.insert(QStringLiteral("client_id"), *clientId);
    if (clientName)
        row.insert(QStringLiteral("client_name"), *clientName);
    if (description)
        row.insert(QStringLiteral("description"), *description);
    return row;
}

QJsonObject Ticket::toUpdateJson() const
{
    QJsonObject row = toJson();
    row.remove(QStringLiteral("status"));
    // toJson omits unset optionals, so a key absent at this point means unset. Values that are
    // present, empty texts included, are left alone.
    for (const char *column : {"client_id", "client_name", "description"}) {
        if (!row.contains(QLatin1String(column)))
            row.insert(QLatin1String(column), QJsonValue::Null);
    }
    return row;
}

QString nextTicketNumber(const QStringList &taken)
{
    static const QRegularExpression numbered(QStringLiteral("^TK-(\\d+)$"));
    qint64 highest = 0;
    for (const QString &number : taken) {
        const QRegularExpressionMatch match = numbered.match(number);
        // A run of digits too long to count on is no number of this series.
        if (!match.hasMatch() || match.capturedLength(1) > 15)
            continue;
        bool ok = false;
        // At most 15 digits get here and qint64 holds any 18-digit number, so neither this
        // conversion nor highest + 1 below can overflow.
        const qint64 n = match.captured(1).toLongLong(&ok);
        if (ok && n > highest)
            highest = n;
    }
    // Padding only fills up and never cuts: with TK-0007 and TK-0012 taken, highest is 12 and the
    // result is TK-0013, while 12345 would keep all five digits.
    return kPrefix + QString::number(highest + 1).rightJustified(4, QLatin1Char('0'));
}

} // namespace kestrel
