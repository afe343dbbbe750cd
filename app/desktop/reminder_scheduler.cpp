/*
 * Keeps the pending reminders in memory and on disk and shows each one once its moment has come. A
 * single-shot timer drives it: loading, scheduling and firing each end by arming it for the
 * soonest reminder. Firing takes the due reminders off the list, saves the rest and then shows
 * them.
 */
#include "app/desktop/reminder_scheduler.h"

#include "app/core/clock.h"
#include "app/desktop/reminder_schedule_store.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace kestrel {

namespace {

constexpr qint64 kLongestSleepMsecs = 60 * 1000;

} // namespace

ReminderScheduler::ReminderScheduler(QString schedulePath, Show show, QObject *parent)
    : QObject(parent)
    , m_path(std::move(schedulePath))
    , m_show(std::move(show))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReminderScheduler::fireDue);
}

void ReminderScheduler::load()
{
    try {
        m_pending = ReminderScheduleStore::load(m_path);
    } catch (const std::exception &error) {
        // The error goes no further, so the program starts with an empty schedule.
        qDebug() << "Reminder schedule ignored:" << error.what();
        m_pending.clear();
    }
    arm();
}

void ReminderScheduler::schedule(const ScheduledReminder &reminder)
{
    // Works on a copy: if saving throws, the list in memory and the timer stay as they were.
    QList<ScheduledReminder> updated = m_pending;
    updated.removeIf([&](const ScheduledReminder &existing) { return existing.id == reminder.id; });
    updated.append(reminder);
    ReminderScheduleStore::save(m_path, updated);
    m_pending = updated;
    arm();
}

void ReminderScheduler::fireDue()
{
    const QDateTime now = Clock::now();
    QList<ScheduledReminder> due;
    QList<ScheduledReminder> waiting;
    for (const ScheduledReminder &reminder : std::as_const(m_pending)) {
        const QDateTime moment = reminder.moment();
        // A moment equal to now is due. An invalid one also goes to the due list, which takes it
        // off the schedule; it is dropped below without being shown.
        if (moment.isValid() && moment > now)
            waiting.append(reminder);
        else
            due.append(reminder);
    }
    if (!due.isEmpty()) {
        m_pending = waiting;
        try {
            // Saved before showing, so a crash while a notice is being shown does not bring it
            // back at the next start. If saving fails, the notices are still shown.
            persist();
        } catch (const std::exception &error) {
            qDebug() << "Reminder schedule not updated:" << error.what();
        }
        for (const ScheduledReminder &reminder : std::as_const(due)) {
            const QDateTime moment = reminder.moment();
            if (!moment.isValid() || moment.msecsTo(now) > kStaleAfterMsecs) {
                qDebug() << "Stale reminder dropped:" << reminder.id;
                continue;
            }
            // Caught for each reminder, so one failed notice does not hold back the rest.
            try {
                m_show(DesktopNotice{reminder.id, reminder.title, reminder.body, reminder.payload});
            } catch (const std::exception &error) {
                qDebug() << "Reminder could not be shown:" << error.what();
            }
        }
    }
    arm();
}

std::optional<qint64> ReminderScheduler::msecsUntilNext() const
{
    std::optional<qint64> soonest;
    const QDateTime now = Clock::now();
    for (const ScheduledReminder &reminder : m_pending) {
        const QDateTime moment = reminder.moment();
        // Overdue and invalid moments count as 0, which wakes the timer at once so that firing can
        // clear them. Waits of 90000 and 5000 give 5000.
        const qint64 wait = moment.isValid() ? std::max<qint64>(0, now.msecsTo(moment)) : 0;
        if (!soonest || wait < *soonest)
            soonest = wait;
    }
    return soonest;
}

void ReminderScheduler::arm()
{
    const std::optional<qint64> wait = msecsUntilNext();
    if (!wait) {
        m_timer.stop();
        return;
    }
    // A reminder two hours away (7200000 ms) sleeps 60000 ms, finds nothing due and arms again. A
    // changed clock is thus noticed within about a minute, and the value always fits an int.
    m_timer.start(static_cast<int>(std::min(*wait, kLongestSleepMsecs)));
}

void ReminderScheduler::persist()
{
    ReminderScheduleStore::save(m_path, m_pending);
}

} // namespace kestrel
