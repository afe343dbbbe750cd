#pragma once

#include "app/desktop/scheduled_reminder.h"

#include <QList>
#include <QString>

namespace kestrel {

// The reminders waiting to fire, kept in a JSON file so they survive a restart.
class ReminderScheduleStore {
public:
    // "reminders.json" in the app data folder.
    static QString defaultPath();

    // A missing file is an empty schedule; an unreadable one throws AppException.
    static QList<ScheduledReminder> load(const QString &path);
    // Written whole through a temporary file, so a crash never leaves half a schedule.
    static void save(const QString &path, const QList<ScheduledReminder> &reminders);
};

} // namespace kestrel
