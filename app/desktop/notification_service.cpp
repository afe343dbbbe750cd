/*
 * Turns meetings into stored reminders and passes due or immediate notices to an installed
 * presenter. All calls work on one process-wide state holding the scheduler and the presenter. The
 * scheduler is created and loaded on first use by whichever call needs it, and it is given the
 * same present function that immediate notices use. The presenter can be installed later than the
 * scheduler, but must be there by the time a notice is shown.
 */
#include "app/desktop/notification_service.h"

#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/desktop/notification_id.h"
#include "app/desktop/reminder_schedule_store.h"
#include "app/desktop/reminder_scheduler.h"

#include <memory>

namespace kestrel {

namespace {

struct State {
    bool initialized = false;
    std::unique_ptr<ReminderScheduler> scheduler;
    NotificationService::Presenter presenter;
};

State &state()
{
    static State instance;
    return instance;
}

// Looks the presenter up at each notice, so one installed or replaced after the scheduler was made
// still takes effect.
void present(const DesktopNotice &notice)
{
    if (!state().presenter)
        throw AppException(QStringLiteral("Desktop notifications are not available."));
    state().presenter(notice);
}

ReminderScheduler &scheduler()
{
    if (!state().scheduler) {
        state().scheduler = std::make_unique<ReminderScheduler>(ReminderScheduleStore::defaultPath(), present);
        // Loading only arms the timer, so an overdue reminder is shown from the event loop and not
        // inside this call.
        state().scheduler->load();
    }
    return *state().scheduler;
}

} // namespace

QCoro::Task<> NotificationService::initialize()
{
    if (!state().initialized) {
        state().initialized = true;
        scheduler();
    }
    co_return;
}

QCoro::Task<> NotificationService::syncAllReminders()
{
    co_return;
}

QCoro::Task<> NotificationService::syncAllReminders(CompanySettings)
{
    co_return;
}

QCoro::Task<NotificationSummary> NotificationService::getReminderSummary()
{
    co_await initialize();
    NotificationSummary summary; // the desktop cannot tell whether notices are allowed
    // The kind is read from the payload's prefix, so the prefixes written when scheduling must
    // match these. A payload with another prefix is not counted.
    for (const ScheduledReminder &reminder : scheduler().pending()) {
        if (reminder.payload.startsWith(QLatin1String("invoice:")))
            ++summary.invoiceReminders;
        else if (reminder.payload.startsWith(QLatin1String("financial_year:")))
            ++summary.financialYearReminders;
        else if (reminder.payload.startsWith(QLatin1String("meeting:")))
            ++summary.meetingReminders;
    }
    co_return summary;
}

QCoro::Task<bool> NotificationService::scheduleClientMeetingReminder(QString clientId, QString clientName,
                                                                     QDateTime meetingTime, QString notes)
{
    co_await initialize();
    // Exactly 86400 seconds earlier, so the local hour can differ from the meeting's when the
    // clocks change in between. A meeting 20 hours from now gives a time 4 hours ago and returns
    // false below.
    const QDateTime reminderTime = meetingTime.addSecs(-24 * 60 * 60);
    if (reminderTime <= Clock::now())
        co_return false;

    const QTimeZone zone = Clock::localZone();
    // The reminder is stored by zone id, so it needs a zone that has one.
    if (!zone.isValid() || zone.id().isEmpty())
        throw AppException(QStringLiteral("The local time zone is not set."));
    const QString meetingMsecs = QString::number(meetingTime.toMSecsSinceEpoch());
    const QString trimmedNotes = notes.trimmed();
    QString body = QStringLiteral("Meeting with ") + clientName + QStringLiteral(" tomorrow.");
    if (!trimmedNotes.isEmpty())
        body += QLatin1Char(' ') + trimmedNotes;

    // The desktop has no notification channels: the "client_meetings" channel details have no place here.
    const QDateTime local = reminderTime.toTimeZone(zone);
    ScheduledReminder reminder;
    // The id depends on client and meeting time alone. Scheduling the same meeting again with
    // other notes therefore replaces the waiting reminder, while another time gives a new text to
    // hash.
    reminder.id = NotificationId::fromText(clientId + QLatin1Char('-') + meetingMsecs);
    reminder.title = QStringLiteral("Client meeting reminder");
    reminder.body = body;
    reminder.payload = QStringLiteral("meeting:") + clientId + QLatin1Char(':') + meetingMsecs;
    reminder.localDate = local.date();
    reminder.localTime = local.time();
    reminder.zoneId = zone.id();
    scheduler().schedule(reminder);
    co_return true;
}

QCoro::Task<> NotificationService::showCompanionActivityNotification(QString body, QString itemId, QString title)
{
    co_await initialize();
    const QString payload = QStringLiteral("companion:") + itemId;
    // Hashing the payload gives repeated notices about one item the same id.
    present(DesktopNotice{NotificationId::fromText(payload), title, body, payload});
}

void NotificationService::setPresenter(Presenter presenter)
{
    state().presenter = std::move(presenter);
}

void NotificationService::processDueReminders()
{
    scheduler().fireDue();
}

std::optional<qint64> NotificationService::msecsUntilNextReminder()
{
    // Creates and loads the scheduler if no call has done so yet.
    return scheduler().msecsUntilNext();
}

// Destroying the scheduler also ends its timer. The presenter and the file on disk stay, so the
// next use reads the schedule again.
void NotificationService::reset()
{
    state().scheduler.reset();
    state().initialized = false;
}

} // namespace kestrel
