// The owner's month of time entries against the real stack on a Johannesburg clock, and the
// company timesheet screen picking a month and handing its PDFs to the share seam.
#include "app/back_office/back_office_routes.h"
#include "app/back_office/timesheets/admin_timesheet_export_screen.h"
#include "app/companion/companion_service.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "app/rendering/timesheet_pdf_service.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/doc_month_picker_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/app/ui/theme_support.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/pdf_text.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;
using test::superuserQuery;

// At UTC+2 without daylight saving, local midnight is 22:00Z on the day before. The month edges in
// these tests are built on that.
const QTimeZone kJohannesburg("Africa/Johannesburg");

// Tests write members and time entries directly into the database, then read them through the
// service or the screen as the signed-in owner. Files handed to the share seam are caught in
// memory instead of reaching a share sheet. The session is declared first and so is destroyed
// last, after the destructor has already released the view and router.
class TimesheetExportStackTest : public ::testing::Test {
protected:
    // Sets the zone of the process itself, beside the app clock's own zone, so conversions through
    // the system's local time agree with it. tzset makes the C library take up the changed
    // variable.
    static void SetUpTestSuite()
    {
        qputenv("TZ", "Africa/Johannesburg");
        tzset();
    }
    TimesheetExportStackTest()
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        Clock::setLocalZone(kJohannesburg);
        Clock::setNow([] { return QDateTime(QDate(2025, 1, 15), QTime(10, 0), kJohannesburg); });
        // Stands in for the share sheet and completes without a user. The file is read while the
        // request is being handled, so the tests do not depend on it staying on disk. Name and
        // bytes are appended together, so the same index in both lists means the same file.
        FileShareService::setShareSheet([this](ShareRequest request) -> QCoro::Task<> {
            QFile file(request.filePath);
            file.open(QIODevice::ReadOnly);
            sharedBytes.append(file.readAll());
            shared.append(request.displayName);
            co_return;
        });
    }
    // The share handler captures this fixture and must be removed before the fixture goes. An
    // unused dialog answer is cleared too, or it could answer a dialog in the next test. The view
    // goes before the router it refers to.
    ~TimesheetExportStackTest() override
    {
        view.reset();
        appRouter.reset();
        FileShareService::setShareSheet({});
        DialogAnswer::setNextAnswer(std::nullopt);
        Clock::reset();
        UiTiming::setScale(1);
    }

    // Leaves the session signed in as the new owner, so a second call within a test switches
    // companies. The email is kept for signing back in to an earlier one.
    QString signUpWithCompany(const QString &tag)
    {
        lastEmail = session.signUpOwner(tag).email;
        return *runTask(SupabaseService::getOrCreateCompanyId());
    }
    // Returns the new row's id as text, ready to be passed to timeEntry.
    static QString member(const QString &companyId, const QString &name)
    {
        return QString::fromUtf8(superuserQuery(
            "insert into public.team_members (company_id, full_name) values ($1, $2) returning id",
            {companyId.toUtf8(), name.toUtf8()}));
    }
    // The end time is derived from the start and the length, so it agrees with the stored
    // duration. An empty member id becomes null, giving an entry without a member. startedAt needs
    // an explicit offset or Z for the month edges to be exact.
    static void timeEntry(const QString &companyId, const QString &memberId, const QString &startedAt,
                          int seconds = 3600)
    {
        superuserQuery("insert into public.companion_time_entries (company_id, member_id, started_at, ended_at, "
                       "duration_seconds, start_lat, start_lng) values ($1, nullif($2, '')::uuid, $3, "
                       "$3::timestamptz + make_interval(secs => $4::int), $4::int, -26.2041, 28.0473)",
                       {companyId.toUtf8(), memberId.toUtf8(), startedAt.toUtf8(), QByteArray::number(seconds)});
    }
    // Brings the times to UTC in whole seconds, so the comparison does not depend on how the
    // server writes its offsets. The order of the rows is kept, which lets a test check the
    // sorting as well.
    static QStringList startTimes(const QList<QJsonObject> &rows)
    {
        QStringList result;
        for (const QJsonObject &row : rows)
            result << QDateTime::fromString(row.value("started_at").toString(), Qt::ISODateWithMs)
                          .toUTC()
                          .toString(Qt::ISODate);
        return result;
    }

    // Meant for one call per test, since a second would replace the router while the old view
    // still refers to it. A timeout is only recorded as a failure and may return null, so the
    // caller asserts on the result.
    AdminTimesheetExportScreen *openScreen()
    {
        router::Router::Options options;
        options.routes = backOfficeRoutes();
        options.initialLocation = QStringLiteral("/admin/timesheets");
        appRouter = std::make_unique<router::Router>(std::move(options));
        view = std::make_unique<RouterView>(*appRouter);
        view->resize(1440, 920);
        view->show();
        AdminTimesheetExportScreen *screen = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            screen = qobject_cast<AdminTimesheetExportScreen *>(view->currentPage());
            return screen != nullptr;
        }, 10000));
        return screen;
    }
    QString messageBarText() const
    {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }
    // Compares the whole text and returns at once if that message is already showing, so it proves
    // a new message only when the one before it was different.
    bool waitForMessage(const QString &text)
    {
        return QTest::qWaitFor([&] { return messageBarText() == text; }, 10000);
    }
    void savePictures(const QString &name)
    {
        // The width becomes part of the file name, as in timesheet_export_1440.png.
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            QCoreApplication::processEvents();
            view->grab().save(
                QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        view->resize(1440, 920);
    }

    test::AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
    QList<QString> shared;
    QList<QByteArray> sharedBytes;
    QString lastEmail;
};

TEST_F(TimesheetExportStackTest, MonthReadHoldsTheOwnCompanysLocalMonthWithMembers)
{
    const QString companyA = signUpWithCompany(QStringLiteral("timesheet-a"));
    const QString emailA = lastEmail;
    const QString thandi = member(companyA, QStringLiteral("Thandi Nkosi"));
    const QString sipho = member(companyA, QStringLiteral("Sipho Dlamini"));
    // Five entries surround the two edges of local December: one second before, exactly on the
    // start, in the middle, the last second, and exactly on the end. Only the middle three belong
    // to the month.
    timeEntry(companyA, thandi, QStringLiteral("2024-11-30T21:59:59Z")); // 23:59:59 on 30 Nov local
    timeEntry(companyA, thandi, QStringLiteral("2024-11-30T22:00:00Z")); // midnight, 1 Dec local
    timeEntry(companyA, sipho, QStringLiteral("2024-12-15T06:00:00Z"));
    timeEntry(companyA, sipho, QStringLiteral("2024-12-31T21:59:59Z")); // last second of the year
    timeEntry(companyA, thandi, QStringLiteral("2024-12-31T22:00:00Z")); // 1 Jan local
    // Removing the member after his entries exist checks that the month read does not drop rows
    // whose member is gone.
    superuserQuery("delete from public.team_members where id = $1", {sipho.toUtf8()});

    const QString companyB = signUpWithCompany(QStringLiteral("timesheet-b"));
    timeEntry(companyB, member(companyB, QStringLiteral("Lerato Mokoena")), QStringLiteral("2024-12-10T06:00:00Z"));
    const QList<QJsonObject> ownB = runTask(CompanionService::getTimeEntriesForCompany(12, 2024));
    ASSERT_EQ(ownB.size(), 1) << "B sees its own entry and none of A's";
    EXPECT_EQ(ownB[0].value("company_id").toString(), companyB);
    EXPECT_EQ(ownB[0].value("team_members").toObject().value("full_name").toString(), QStringLiteral("Lerato Mokoena"));

    // The last company in use was B's, so the cached id is cleared before and after the switch of
    // owner; a leftover id could point A's read at the wrong company.
    SupabaseService::clearCompanyIdCache();
    session.signIn(emailA);
    SupabaseService::clearCompanyIdCache();
    const QList<QJsonObject> december = runTask(CompanionService::getTimeEntriesForCompany(12, 2024));
    // Both edges are tested here: the entry at 22:00Z on 30 November is in, the one at 22:00Z on
    // 31 December is out. The rows come in order of start time, although two members' entries are
    // mixed.
    EXPECT_EQ(startTimes(december), QStringList({"2024-11-30T22:00:00Z", "2024-12-15T06:00:00Z", "2024-12-31T21:59:59Z"}));
    ASSERT_EQ(december.size(), 3);
    EXPECT_EQ(december[0].value("team_members").toObject().value("full_name").toString(), QStringLiteral("Thandi Nkosi"));
    EXPECT_TRUE(december[1].value("member_id").isNull()) << "a removed member's entries stay";
    EXPECT_TRUE(december[1].value("team_members").isNull());
    EXPECT_EQ(TimesheetPdfService::memberName(december[1]), QStringLiteral("Unknown"));
    // The entry left out of December turns up here, so an entry exactly on the edge belongs to one
    // month and not to both.
    EXPECT_EQ(runTask(CompanionService::getTimeEntriesForCompany(1, 2025)).size(), 1);
    // The start is included and the end is not. For month 12 the end rolls over into the next
    // year: midnight on 1 January 2025 local is 22:00Z on 31 December.
    EXPECT_EQ(CompanionService::monthBounds(12, 2024),
              std::make_pair(QStringLiteral("2024-11-30T22:00:00.000Z"), QStringLiteral("2024-12-31T22:00:00.000Z")));
}

TEST_F(TimesheetExportStackTest, ScreenPicksAMonthAndSharesItsTimesheet)
{
    const QString company = signUpWithCompany(QStringLiteral("timesheet-screen"));
    const QString naledi = member(company, QStringLiteral("Naledi Khumalo"));
    const QString johan = member(company, QStringLiteral("Johan van Wyk"));
    // The three entries last 8:00:00, 7:30:00 and 1:02:05. Naledi's come to 9:02:05 and all
    // together to 16:32:05, and the odd seconds show that totals are printed as whole minutes,
    // 09:02 and 16:32.
    timeEntry(company, naledi, QStringLiteral("2024-03-04T05:00:00Z"), 8 * 3600);
    timeEntry(company, johan, QStringLiteral("2024-03-05T05:30:00Z"), 7 * 3600 + 1800);
    timeEntry(company, naledi, QStringLiteral("2024-03-06T05:00:00Z"), 3725);

    AdminTimesheetExportScreen *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->monthLabel()->text(), QStringLiteral("No month selected"));
    EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("Entries found: 0"));

    // Before a month is chosen the exports only ask for one; the preview does nothing.
    QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Please pick a month first")));
    // The same message is already up from the button, so what counts here is that sharing finishes
    // without another text and, as checked below, without a file.
    runTask(screen->shareCompanyTimesheet());
    EXPECT_EQ(messageBarText(), QStringLiteral("Please pick a month first"));
    runTask(screen->previewEntries());
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(shared.isEmpty());

    // Any day picks its whole month.
    DialogAnswer::setNextAnswer(QVariant(QDate(2024, 3, 17)));
    runTask(screen->pickMonth());
    EXPECT_EQ(screen->monthLabel()->text(), QStringLiteral("March 2024"));
    EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("Entries found: 3"));
    EXPECT_FALSE(screen->progressBar()->isVisible());
    savePictures(QStringLiteral("timesheet_export"));

    // The real picker: five years back to two ahead; Esc leaves the month and its count as they were.
    QCoro::Task<> picking = screen->pickMonth();
    DocMonthPickerDialog *picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = test::shownDialog<DocMonthPickerDialog>()) != nullptr; }, 5000));
    EXPECT_EQ(picker->offeredYears(), QList<int>({2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027}));
    test::saveArtifact(*picker, QStringLiteral("timesheet_month_picker.png"));
    QTest::keyClick(picker, Qt::Key_Escape);
    runTask(std::move(picking));
    // The 17 March picked earlier is held as the first of its month.
    EXPECT_EQ(screen->month(), std::optional<QDate>(QDate(2024, 3, 1)));
    EXPECT_EQ(screen->monthLabel()->text(), QStringLiteral("March 2024"));
    EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("Entries found: 3"));

    // Sharing comes before exporting, which fixes the order in the captured lists: index 0 is the
    // combined sheet and index 1 the one with a section per member. The two success messages
    // differ, so the second wait cannot be met by the first message.
    QTest::mouseClick(screen->shareButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Timesheet shared")));
    QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Timesheet generated")));
    ASSERT_EQ(shared.size(), 2);
    EXPECT_EQ(shared[0], QStringLiteral("Timesheet_Company_2024-3.pdf"));
    EXPECT_TRUE(shared[1].startsWith(QStringLiteral("Timesheet_"))) << shared[1].toStdString();
    EXPECT_TRUE(shared[1].endsWith(QStringLiteral("_2024-3.pdf"))) << shared[1].toStdString();
    // simplified() turns line breaks and runs of spaces into single spaces, so the searches do not
    // depend on how the PDF breaks its text.
    const QString combined = test::PdfText(sharedBytes[0]).all().simplified();
    EXPECT_TRUE(combined.contains(QStringLiteral("Worker: Company"))) << combined.toStdString();
    EXPECT_TRUE(combined.contains(QStringLiteral("Total: 16:32"))) << combined.toStdString();
    const QString sections = test::PdfText(sharedBytes[1]).all().simplified();
    EXPECT_TRUE(sections.contains(QStringLiteral("Member Total Naledi Khumalo 09:02 Johan van Wyk 07:30")))
        << sections.toStdString();
    // Adding "Date" to the name finds the heading of a member's section, since in the summary a
    // name is followed by hours. Johan's section comes first although the summary lists Naledi
    // first.
    EXPECT_LT(sections.indexOf(QStringLiteral("Johan van Wyk Date")), sections.indexOf(QStringLiteral("Naledi Khumalo Date")));

    // A month without entries: a count of 0 and no file.
    DialogAnswer::setNextAnswer(QVariant(QDate(2024, 2, 1)));
    runTask(screen->pickMonth());
    EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("Entries found: 0"));
    runTask(screen->exportCompanyTimesheet());
    EXPECT_EQ(messageBarText(), QStringLiteral("No time entries found for that month"));
    runTask(screen->shareCompanyTimesheet());
    EXPECT_EQ(messageBarText(), QStringLiteral("No time entries found for that month"));
    // Still the two files from March: neither call for the empty month reached the share seam.
    EXPECT_EQ(shared.size(), 2);
    EXPECT_FALSE(screen->isBusy());
}

} // namespace
} // namespace kestrel
