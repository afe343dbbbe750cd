#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QJsonObject>
#include <QString>

namespace kestrel {

// A notice waiting to be shown at a local time of a time zone. Kept as the local time and the zone's
// id, so a change of the zone's rules still fires it at the wall-clock time it was set for.
struct ScheduledReminder {
    int id = 0;
    QString title;
    QString body;
    QString payload;
    QDate localDate; // wall-clock date and time in the zone
    QTime localTime;
    QByteArray zoneId;   // IANA id, e.g. "Africa/Johannesburg"

    // The moment it fires; invalid when the zone is unknown here.
    QDateTime moment() const;

    static ScheduledReminder fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace kestrel
