#pragma once

#include "app/desktop/desktop_notice.h"
#include "app/desktop/scheduled_reminder.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace kestrel {

// Fires persisted reminders as desktop notices when their moment comes, by the app's clock. The
// timer wakes at least once a minute, so a changed system clock or a suspended machine delays a
// notice by a minute at most.
class ReminderScheduler : public QObject {
    Q_OBJECT

public:
    using Show = std::function<void(const DesktopNotice &)>;

    ReminderScheduler(QString schedulePath, Show show, QObject *parent = nullptr);

    // Reads the persisted schedule and arms the timer; an unreadable schedule counts as empty.
    void load();
    const QList<ScheduledReminder> &pending() const { return m_pending; }
    // Replaces a reminder of the same id and saves the schedule; throws AppException when it cannot.
    void schedule(const ScheduledReminder &reminder);
    // Shows every reminder whose moment has come and drops it from the schedule.
    void fireDue();
    std::optional<qint64> msecsUntilNext() const;

    // A reminder missed by more than this while the program was closed is dropped unseen: "tomorrow"
    // would no longer be true.
    static constexpr qint64 kStaleAfterMsecs = 24LL * 60 * 60 * 1000;

private:
    void arm();
    void persist();

    QString m_path;
    Show m_show;
    QList<ScheduledReminder> m_pending;
    QTimer m_timer;
};

} // namespace kestrel
