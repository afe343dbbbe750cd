/*
 * Converts the list of reminders to and from a JSON array on disk. Each save replaces the whole
 * file, so callers pass the complete list and not just a change. Failures are logged with the path
 * and thrown with a message that leaves the path out.
 */
#include "app/desktop/reminder_schedule_store.h"

#include "app/core/app_data_folder.h"
#include "app/core/app_exception.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace kestrel {

QString ReminderScheduleStore::defaultPath()
{
    return AppDataFolder::filePath(QStringLiteral("reminders.json"));
}

QList<ScheduledReminder> ReminderScheduleStore::load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("The reminder schedule could not be read."));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Valid JSON with an object at the top is refused as well. An empty file is a parse error,
    // whereas "[]" is an empty schedule.
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        qDebug() << "Reminder schedule is not valid JSON:" << path << parseError.errorString();
        throw AppException(QStringLiteral("The reminder schedule could not be read."));
    }
    QList<ScheduledReminder> reminders;
    for (const QJsonValue &entry : document.array())
        reminders.append(ScheduledReminder::fromJson(entry.toObject()));
    return reminders;
}

void ReminderScheduleStore::save(const QString &path, const QList<ScheduledReminder> &reminders)
{
    QJsonArray entries;
    for (const ScheduledReminder &reminder : reminders)
        entries.append(reminder.toJson());
    QSaveFile file(path);
    // The checks stop at the first failure. Until commit() succeeds the earlier file stays in
    // place, and the unfinished temporary one is discarded when the QSaveFile goes away.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(entries).toJson()) < 0 || !file.commit()) {
        qDebug() << "Reminder schedule could not be written:" << path << file.errorString();
        throw AppException(QStringLiteral("The reminder could not be saved."));
    }
}

} // namespace kestrel
