/*
 * Follows reminders from scheduling through the schedule file to the notice shown. The service is
 * static, so the fixture gives it a temporary data folder, a settable clock and a presenter that
 * collects notices, and takes all three away again. Tests move time with setNow() and then call
 * processDueReminders(), except one that leaves the work to the service's own timer. restart()
 * shows what survives in the file alone.
 */
#include "app/core/app_data_folder.h"
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/desktop/notification_id.h"
#include "app/desktop/notification_service.h"
#include "app/desktop/reminder_schedule_store.h"
#include "tests/support/run_task.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using test::runTask;

// This zone is UTC+2 all year, so no change of clocks disturbs the hour arithmetic in the tests.
const QTimeZone kJohannesburg("Africa/Johannesburg");

// A moment in March 2027, the month all these tests play in; sast(2, 9, 59) is 2 March, 09:59.
QDateTime sast(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2027, 3, day), QTime(hour, minute), kJohannesburg);
}

class NotificationServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(kJohannesburg.isValid());
        AppDataFolder::setPath(folder.path());
        Clock::setLocalZone(kJohannesburg);
        // Every test starts at 08:00 on 1 March unless it sets the clock again.
        setNow(sast(1, 8));
        NotificationService::reset();
        NotificationService::setPresenter([this](const DesktopNotice &notice) { shown.append(notice); });
    }

    void TearDown() override
    {
        NotificationService::reset();
        // The presenter captures the fixture and must not outlive it.
        NotificationService::setPresenter({});
        Clock::reset();
        AppDataFolder::setPath({});
    }

    void setNow(const QDateTime &moment)
    {
        // Captured by value, so the time stands still until the next call.
        Clock::setNow([moment] { return moment; });
    }

    // A new process over the same schedule file.
    void restart()
    {
        // Drops the state held in memory before loading again. The presenter stays in place, as
        // notices still arrive after a restart.
        NotificationService::reset();
        runTask(NotificationService::initialize());
    }

    NotificationSummary summary() { return runTask(NotificationService::getReminderSummary()); }

    QTemporaryDir folder;
    QList<DesktopNotice> shown;
};

TEST_F(NotificationServiceTest, AMeetingReminderSurvivesARestartAndFiresAtItsLocalTime)
{
    const QDateTime meeting = sast(3, 10);
    ASSERT_TRUE(runTask(NotificationService::scheduleClientMeetingReminder(
        QStringLiteral("client-7"), QStringLiteral("Acme Plumbing"), meeting, QStringLiteral("  Bring the quote  "))));

    restart();
    EXPECT_EQ(summary().meetingReminders, 1);
    // The reminder falls 24 hours before the meeting, at 10:00 on 2 March. From 08:00 on 1 March
    // that is 26 hours.
    EXPECT_EQ(NotificationService::msecsUntilNextReminder(), 26LL * 60 * 60 * 1000);
    QFile schedule(ReminderScheduleStore::defaultPath());
    ASSERT_TRUE(schedule.open(QIODevice::ReadOnly));
    const QByteArray stored = schedule.readAll();
    // The file holds the local wall time and the zone name, not a UTC instant.
    EXPECT_TRUE(stored.contains("2027-03-02T10:00:00.000")) << stored.constData();
    EXPECT_TRUE(stored.contains("Africa/Johannesburg"));

    setNow(sast(2, 9, 59));
    NotificationService::processDueReminders();
    EXPECT_TRUE(shown.isEmpty());

    // A reminder counts as due at its exact moment; one minute earlier it was still held back.
    setNow(sast(2, 10));
    NotificationService::processDueReminders();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].id, 1413298862) << "the same id in every run";
    EXPECT_EQ(shown[0].title, QStringLiteral("Client meeting reminder"));
    EXPECT_EQ(shown[0].body, QStringLiteral("Meeting with Acme Plumbing tomorrow. Bring the quote"));
    // The last part is the start of the meeting, not of the reminder, in milliseconds since 1970:
    // 08:00 UTC on 3 March 2027.
    EXPECT_EQ(shown[0].payload, QStringLiteral("meeting:client-7:1804060800000"));

    restart();
    NotificationService::processDueReminders();
    EXPECT_EQ(shown.size(), 1) << "a shown reminder is gone from the schedule";
    EXPECT_EQ(summary().meetingReminders, 0);
}

TEST_F(NotificationServiceTest, TheTimerShowsTheReminderWhenItsMomentComes)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QDateTime start = sast(1, 8);
    // This clock runs in real time from 08:00. Both values are copied into the lambda, and the
    // copied timer keeps its starting point.
    Clock::setNow([start, elapsed] { return start.addMSecs(elapsed.elapsed()); });
    // A meeting 24 hours and 300 ms ahead puts the reminder 300 ms from the start. Nobody calls
    // processDueReminders() here, so the notice must come from the timer.
    ASSERT_TRUE(runTask(NotificationService::scheduleClientMeetingReminder(
        QStringLiteral("c"), QStringLiteral("Bongani"), start.addSecs(24 * 60 * 60).addMSecs(300), {})));
    restart();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !shown.isEmpty(); }, 3000));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].body, QStringLiteral("Meeting with Bongani tomorrow."));
}

TEST_F(NotificationServiceTest, OnlyRemindersStillInTheFutureAreScheduled)
{
    const QDateTime now = Clock::now();
    // Exactly 24 hours ahead puts the reminder at the present moment, which no longer counts as
    // the future, so nothing is stored.
    EXPECT_FALSE(runTask(NotificationService::scheduleClientMeetingReminder(
        QStringLiteral("c"), QStringLiteral("N"), now.addSecs(24 * 60 * 60), {})));
    EXPECT_EQ(summary().meetingReminders, 0);

    // One minute more leaves the reminder 60 seconds away, and it is accepted.
    EXPECT_TRUE(runTask(NotificationService::scheduleClientMeetingReminder(
        QStringLiteral("c"), QStringLiteral("N"), now.addSecs(24 * 60 * 60 + 60), QStringLiteral("   "))));
    EXPECT_EQ(NotificationService::msecsUntilNextReminder(), 60 * 1000);
}

TEST_F(NotificationServiceTest, TheSameMeetingReplacesItsReminderAndAnotherTimeAddsOne)
{
    const QDateTime meeting = sast(5, 9);
    // Three calls for two different times: the repeated one replaces its own entry, and the one an
    // hour later adds a second.
    for (const QDateTime &time : {meeting, meeting, meeting.addSecs(3600)})
        runTask(NotificationService::scheduleClientMeetingReminder(QStringLiteral("client-1"), QStringLiteral("A"),
                                                                   time, {}));
    EXPECT_EQ(summary().meetingReminders, 2);
    // Literal values pin the function, since an id must stay the same from run to run. The second
    // one is also the id of the companion notice tested below.
    EXPECT_EQ(NotificationId::fromText(QString()), 2128831035);
    EXPECT_EQ(NotificationId::fromText(QStringLiteral("companion:item-9")), 1883110320);
}

TEST_F(NotificationServiceTest, ARemindersMissedLongAgoIsDroppedUnseen)
{
    runTask(NotificationService::scheduleClientMeetingReminder(QStringLiteral("c"), QStringLiteral("A"), sast(3, 10), {}));
    setNow(sast(3, 10, 1)); // the program was closed for more than a day after the reminder was due
    restart();
    NotificationService::processDueReminders();
    EXPECT_TRUE(shown.isEmpty());
    // The late reminder leaves the schedule as well, so it isn't examined again at the next start.
    EXPECT_EQ(summary().meetingReminders, 0);
}

TEST_F(NotificationServiceTest, TheSummaryCountsPendingRemindersByTheirPayload)
{
    QList<ScheduledReminder> pending;
    // Only the text before the colon decides. "meetings" has no colon, and the empty and
    // "companion:" payloads belong to no counted group, so six entries give one of each kind. They
    // share id 1 and are still counted separately.
    for (const char *payload : {"invoice:inv-1", "financial_year:2027", "meeting:c:1", "meetings", "", "companion:x"})
        pending.append(ScheduledReminder{1, {}, {}, QString::fromLatin1(payload), QDate(2027, 4, 1), QTime(9, 0),
                                         kJohannesburg.id()});
    ReminderScheduleStore::save(ReminderScheduleStore::defaultPath(), pending);
    restart();
    const NotificationSummary counted = summary();
    EXPECT_FALSE(counted.notificationsEnabled.has_value());
    EXPECT_EQ(counted.invoiceReminders, 1);
    EXPECT_EQ(counted.financialYearReminders, 1);
    EXPECT_EQ(counted.meetingReminders, 1);

    // A schedule that cannot be parsed must read as empty, not stop the service from starting.
    QFile broken(ReminderScheduleStore::defaultPath());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    restart();
    const NotificationSummary none = summary();
    EXPECT_EQ(none.invoiceReminders + none.financialYearReminders + none.meetingReminders, 0);
}

TEST_F(NotificationServiceTest, CompanionActivityIsShownAtOnceOrFailsWithoutAPresenter)
{
    runTask(NotificationService::showCompanionActivityNotification(QStringLiteral("Sipho logged an expense"),
                                                                   QStringLiteral("item-9"), QStringLiteral("Expense")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].id, 1883110320);
    EXPECT_EQ(shown[0].payload, QStringLiteral("companion:item-9"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Expense"));

    // With no presenter nothing could appear, so the caller gets an exception instead of silence.
    NotificationService::setPresenter({});
    EXPECT_THROW(runTask(NotificationService::showCompanionActivityNotification(QStringLiteral("b"), QStringLiteral("i"),
                                                                                QStringLiteral("t"))),
                 AppException);
}

} // namespace
} // namespace kestrel
