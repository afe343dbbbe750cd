/*
 * Turns a reminder into JSON and back, and works out the instant at which it is due. Date, time
 * and zone id stay separate through the round trip; moment() joins them only on request, under the
 * zone rules known at that time.
 */
#include "app/desktop/scheduled_reminder.h"

#include <QTimeZone>

namespace kestrel {

// For example, 09:00 in Africa/Johannesburg, which is two hours ahead of UTC, gives 07:00 UTC.
QDateTime ScheduledReminder::moment() const
{
    const QTimeZone zone(zoneId);
    if (!zone.isValid() || !localDate.isValid() || !localTime.isValid())
        return {};
    return QDateTime(localDate, localTime, zone);
}

// Missing or mistyped keys raise no error: the id becomes 0, texts become empty, and an unreadable
// date or time makes moment() invalid.
ScheduledReminder ScheduledReminder::fromJson(const QJsonObject &json)
{
    ScheduledReminder reminder;
    reminder.id = json.value(QStringLiteral("id")).toInt();
    reminder.title = json.value(QStringLiteral("title")).toString();
    reminder.body = json.value(QStringLiteral("body")).toString();
    reminder.payload = json.value(QStringLiteral("payload")).toString();
    const QString local = json.value(QStringLiteral("local_time")).toString();
    // "2025-03-05T09:30:00.000" splits at the T into date and time.
    reminder.localDate = QDate::fromString(local.section(QLatin1Char('T'), 0, 0), Qt::ISODate);
    reminder.localTime = QTime::fromString(local.section(QLatin1Char('T'), 1, 1), Qt::ISODateWithMs);
    reminder.zoneId = json.value(QStringLiteral("time_zone")).toString().toUtf8();
    return reminder;
}

QJsonObject ScheduledReminder::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("payload"), payload},
        {QStringLiteral("local_time"),
         localDate.toString(Qt::ISODate) + QLatin1Char('T') + localTime.toString(Qt::ISODateWithMs)},
        {QStringLiteral("time_zone"), QString::fromUtf8(zoneId)},
    };
}

} // namespace kestrel
