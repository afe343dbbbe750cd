/*
 * Builds the small pieces of text, colour and address that the ticket screens display or navigate
 * to. Every date goes through one conversion to the local zone, and client names share one test
 * for being empty, so the screens agree on both.
 */
#include "app/customers/tickets/ticket_parts.h"

#include "app/core/clock.h"
#include "app/customers/work/work_parts.h"

#include <QLocale>
#include <QUrl>

namespace kestrel::TicketParts {

namespace {

QDateTime local(const QDateTime &moment)
{
    return moment.toTimeZone(Clock::localZone());
}

bool blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

QColor priorityAccent(const QString &priority)
{
    // Matches the raw wire text exactly, including case; no table is consulted, so a new priority
    // needs its own branch here.
    if (priority == QLatin1String("urgent"))
        return QColor(0xDC, 0x26, 0x26);
    if (priority == QLatin1String("high"))
        return QColor(0xD9, 0x77, 0x06);
    if (priority == QLatin1String("medium"))
        return QColor(0x0E, 0xA5, 0xE9);
    return QColor(0x94, 0xA3, 0xB8);
}

QString localDate(const QDateTime &moment)
{
    // The date is taken after the conversion: 23:30 UTC in a zone two hours ahead belongs to the
    // next day.
    return WorkParts::mediumDate(local(moment).date());
}

QString localStamp(const QDateTime &moment)
{
    return localDate(moment) + QLatin1Char(' ') + local(moment).time().toString(QStringLiteral("HH:mm"));
}

QString rowSubtitle(const QString &number, const std::optional<QString> &clientName, const QDateTime &createdAt)
{
    const QString separator = QStringLiteral(" \u00b7 ");
    // A name emptied in the form is stored as an empty text: it reads as no client, not as a gap.
    const QString client = blank(clientName) ? QStringLiteral("No client") : clientName->trimmed();
    return number + separator + client + separator + localDate(createdAt);
}

QString documentLocation(const QString &path, const std::optional<QString> &clientName)
{
    if (blank(clientName))
        return path;
    // Encoding keeps characters such as & from ending the parameter: "A & B" becomes A%20%26%20B.
    // The result is pure ASCII, so fromLatin1 loses nothing. The name is passed on untrimmed.
    return path + QStringLiteral("?clientName=") + QString::fromLatin1(QUrl::toPercentEncoding(*clientName));
}

} // namespace kestrel::TicketParts
