#pragma once

#include "app/settings/company_settings.h"
#include "app/desktop/desktop_notice.h"
#include "app/desktop/notification_summary.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace kestrel {

// Local notifications on the desktop: reminders scheduled at a local time of the local time zone,
// kept in a schedule file so they survive a restart, and notices shown at once. Notices reach the
// screen through the presenter that the UI installs (the tray icon's balloon).
class NotificationService {
public:
    using Presenter = std::function<void(const DesktopNotice &)>;

    // Loads the persisted schedule and starts its timer, once per process.
    static QCoro::Task<> initialize();
    // Nothing is scheduled from the company settings on the desktop: both complete at once.
    static QCoro::Task<> syncAllReminders();
    static QCoro::Task<> syncAllReminders(CompanySettings settings);
    static QCoro::Task<NotificationSummary> getReminderSummary();
    // False, without scheduling, when the reminder (24 hours before the meeting) would not lie in the future.
    static QCoro::Task<bool> scheduleClientMeetingReminder(QString clientId, QString clientName,
                                                           QDateTime meetingTime, QString notes);
    static QCoro::Task<> showCompanionActivityNotification(QString body, QString itemId, QString title);

    // Without a presenter nothing can be shown, and showing fails.
    static void setPresenter(Presenter presenter);
    // What the schedule's timer does when it wakes: shows the reminders that are due.
    static void processDueReminders();
    // Time until the next reminder is due by the app's clock; nothing when none waits.
    static std::optional<qint64> msecsUntilNextReminder();
    // Forgets the loaded schedule and the initialised flag, as at process start.
    static void reset();
};

} // namespace kestrel
