// The owner's dashboard against the shared stack: a seeded company's figures beside a second
// owner's rows, the screen inside the owner shell with its pictures, the refresh passes and a
// failing load.
#include "app/core/clock.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/storage_service.h"
#include "app/core/supabase_service.h"
#include "app/home/dashboard/dashboard_screen.h"
#include "app/home/dashboard/dashboard_service.h"
#include "app/home/dashboard/windows_dashboard_body.h"
#include "app/home/home_routes.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/settings_provider.h"
#include "app/shell/app_shell.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using router::Route;
using router::RouteState;
using test::runTask;
using test::StackEnv;
using test::superuserQuery;

// The database is shared and outlives each test, so a test makes its own owner and company and
// seeds rows under that company. The router and view exist only once open() has been called, and
// the view helpers rely on that.
class DashboardStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        // The greeting and the date line follow this clock, so it is fixed before any screen is
        // built: 09:30 gives "Good morning".
        Clock::setNow([] { return QDateTime(QDate(2025, 12, 16), QTime(9, 30)); });
        session = std::make_unique<test::AppBackendSession>(StackEnv::get().backendUrl, StackEnv::get().anonKey);
        StorageService::reset();
        runTask(StorageService::setOwnerWalkthroughEnabled(false));
    }

    // Takes things down in order of dependence. The view holds a reference to the router and its
    // shell uses the settings provider, so the view goes first and the provider only after the
    // router. The policies live in the database and would outlast the test if they were not
    // dropped here.
    void TearDown() override
    {
        view.reset();
        appRouter.reset();
        // The name is set only by the test that makes invoice reads fail. "if exists" covers a
        // test that stopped before creating the policy or just after dropping it.
        if (!failurePolicy.isEmpty())
            superuserQuery("drop policy if exists \"" + failurePolicy + "\" on public.invoices");
        for (const auto &[table, policy] : std::as_const(extraPolicies))
            superuserQuery("drop policy if exists \"" + policy + "\" on public." + table);
        disposeSettingsProvider();
        session.reset();
        StorageService::reset();
        Clock::reset();
        UiTiming::setScale(1);
    }

    // Signs a new owner up (and in); their company.
    QString newOwner(const QString &tag)
    {
        // Signing up also signs in, so the session belongs to the owner made last. Loads that
        // follow read as that owner.
        session->signUpOwner(tag);
        return *runTask(SupabaseService::getOrCreateCompanyId());
    }

    // A row stored as the superuser, columns from a JSON object; its id.
    static QString insertRow(const QString &companyId, const QString &table, QJsonObject row)
    {
        // Added here so that the row lands in the given company, replacing any company_id already
        // in the object.
        row.insert(QStringLiteral("company_id"), companyId);
        // The same list names the target columns and the selected ones, so the two always line up.
        // Columns missing from the object are left out of the insert and take their database
        // defaults, where selecting the whole populated record would write nulls.
        const QString columns = row.keys().join(QStringLiteral(", "));
        // Table and column names are put into the statement as text, while the values travel as
        // one JSON parameter that the database converts to each column's type.
        return QString::fromUtf8(superuserQuery(
            QStringLiteral("insert into public.%1 (%2) select %2 from json_populate_record(null::public.%1, $1::json) "
                           "returning id")
                .arg(table, columns)
                .toUtf8(),
            {QJsonDocument(row).toJson(QJsonDocument::Compact)}));
    }

    // Pads the day to two digits, so day(1) is 2025-12-01T08:00:00Z. The seeded rows use rising
    // days to fix which one is newest.
    static QString day(int n) { return QStringLiteral("2025-12-%1T08:00:00Z").arg(n, 2, 10, QLatin1Char('0')); }

    // Every edge case of the figures in one company; the totals are worked out in the test below.
    void seedEdgeCases(const QString &company)
    {
        // The id is kept because quote QUO-1 refers to it, which takes the deal's 1000 out of the
        // pipeline in favour of the quote's 100.
        const QString lead = insertRow(company, "deals", {{"title", "Lead deal"}, {"stage", "lead"}, {"value", 1000}});
        insertRow(company, "deals", {{"title", "Open"}, {"stage", "qualified"}, {"value", 2000}});
        insertRow(company, "deals", {{"title", "Won"}, {"stage", "won"}, {"value", 7000}});
        insertRow(company, "deals", {{"title", "Lost"}, {"stage", "lost"}, {"value", 8000}});
        // Invoice INV-4 refers to this project, so its budget of 9000 is not counted in the
        // pipeline.
        const QString active = insertRow(company, "projects", {{"name", "Active"}, {"status", "active"}, {"budget", 9000}});
        insertRow(company, "projects", {{"name", "Held"}, {"status", "on_hold"}, {"budget", 400}});
        // Has no budget: it adds to the active projects but nothing to the pipeline.
        insertRow(company, "projects", {{"name", "Planned"}, {"status", "planning"}});
        insertRow(company, "projects", {{"name", "Done"}, {"status", "completed"}, {"budget", 10000}});

        insertRow(company, "invoices", {{"invoice_number", "INV-1"}, {"client_name", "Part Paid"}, {"status", "sent"},
                                        {"total", 1000}, {"amount_paid", 400}, {"created_at", day(1)}});
        // Still stored as "sent" though fully paid: it adds 1000 to revenue and nothing to
        // outstanding.
        insertRow(company, "invoices", {{"invoice_number", "INV-2"}, {"client_name", "Paid Up"}, {"status", "sent"},
                                        {"total", 1000}, {"amount_paid", 1000}, {"created_at", day(2)}});
        insertRow(company, "invoices", {{"invoice_number", "INV-3"}, {"status", "cancelled"}, {"total", 5000},
                                        {"created_at", day(3)}});
        insertRow(company, "invoices", {{"invoice_number", "INV-4"}, {"client_name", "Drafted"}, {"status", "draft"},
                                        {"total", 750}, {"source_project_id", active}, {"created_at", day(4)}});

        insertRow(company, "quotes", {{"quote_number", "QUO-1"}, {"client_name", "From Lead"}, {"status", "draft"},
                                      {"total", 100}, {"source_deal_id", lead}, {"created_at", day(5)}});
        insertRow(company, "quotes", {{"quote_number", "QUO-2"}, {"status", "declined"}, {"total", 5000},
                                      {"created_at", day(6)}});
        insertRow(company, "quotes", {{"quote_number", "QUO-3"}, {"client_name", "Yes"}, {"status", "accepted"},
                                      {"total", 300}, {"created_at", day(7)}});
        // The newest quote is an invoiced one, which adds nothing to the pipeline but still has to
        // lead the recent list.
        insertRow(company, "quotes", {{"quote_number", "QUO-4"}, {"status", "invoiced"}, {"total", 6000},
                                      {"created_at", day(8)}});

        // Four of these five count as clients; the inactive one does not.
        for (const char *status : {"active", "active", "lead", "prospect", "inactive"})
            insertRow(company, "clients", {{"name", QStringLiteral("Client %1").arg(status)}, {"status", status}});
        insertRow(company, "expenses", {{"amount", 120.5}, {"date", "2025-12-01"}});
        insertRow(company, "expenses", {{"amount", 79.5}, {"date", "2025-12-02"}});
        const QString vehicle = insertRow(company, "vehicles", {{"registration", "CA 1"}});
        // A fuel log needs a vehicle to refer to, so the vehicle is stored first. Its 300 joins
        // the 200 of ordinary expenses.
        insertRow(company, "fleet_fuel_logs", {{"vehicle_id", vehicle}, {"filled_at", day(1)}, {"litres", 20},
                                               {"total_cost", 300}});

        // The deposits are marked as read so that they stay out of the unread count, which leaves
        // only the two unread notices below.
        const QString read = day(10);
        // Takes a JSON value so that a payload can be stored either as an object or as a string
        // containing JSON.
        const auto deposit = [&](const QJsonValue &payload) {
            insertRow(company, "companion_notifications",
                      {{"type", "deposit"}, {"title", "Deposit"}, {"payload", payload}, {"read_at", read}});
        };
        // Only this deposit and the next add money, 1150 + 200. The others have a false flag, a
        // flag that is text, no amount, or text that does not parse.
        deposit(QJsonObject{{"amount", 1150}, {"include_in_tax", true}});
        deposit(QStringLiteral(R"({"amount": 200, "include_in_tax": true})"));
        deposit(QJsonObject{{"amount", 999}, {"include_in_tax", false}});
        deposit(QJsonObject{{"amount", 999}, {"include_in_tax", "true"}});
        deposit(QJsonObject{{"include_in_tax", true}});
        deposit(QStringLiteral("{broken"));
        insertRow(company, "companion_notifications", {{"type", "project"}, {"title", "New project created"}});
        insertRow(company, "companion_notifications", {{"type", "ticket"}, {"title", "New support ticket created"}});
        insertRow(company, "companion_notifications",
                  {{"type", "ticket"}, {"title", "Support ticket status updated"}, {"read_at", read}});
    }

    // Rows of another owner that would change every figure if they counted.
    void seedOtherOwner(const QString &company)
    {
        // The amounts are large and unlike the main company's, so a single leaked row would
        // visibly move a total.
        const QString deal = insertRow(company, "deals", {{"title", "Theirs"}, {"stage", "lead"}, {"value", 44444}});
        insertRow(company, "invoices", {{"invoice_number", "X-1"}, {"status", "sent"}, {"total", 99999},
                                        {"amount_paid", 50000}, {"source_deal_id", deal}});
        insertRow(company, "quotes", {{"quote_number", "X-Q"}, {"status", "draft"}, {"total", 77777}});
        insertRow(company, "projects", {{"name", "Theirs"}, {"status", "active"}, {"budget", 66666}});
        insertRow(company, "clients", {{"name", "Theirs"}, {"status", "active"}});
        insertRow(company, "expenses", {{"amount", 3333}, {"date", "2025-12-01"}});
        insertRow(company, "companion_notifications",
                  {{"type", "deposit"}, {"payload", QJsonObject{{"amount", 5555}, {"include_in_tax", true}}}});
        // Twelve is more than the unread read limit, so a leak would lift the count from 2 to that
        // limit.
        for (int i = 0; i < 12; ++i)
            insertRow(company, "companion_notifications", {{"type", "project"}, {"title", "Theirs"}});
    }

    // Builds the router, shell and view and waits up to 15 seconds for the first load to end. Seed
    // the data and set the clock before calling it. The result is null if no screen appeared.
    DashboardScreen *open(int width = 1440)
    {
        router::Router::Options options;
        options.initialLocation = QStringLiteral("/dashboard");
        std::vector<Route> pages = homeRoutes();
        // The home routes do not stand alone: the rows and tiles lead to these paths, so each gets
        // a blank page on which navigation can land.
        for (const char *path : {"/quotes", "/invoices", "/notifications", "/settings", "/hr", "/finance/funds",
                                 "/quotes/create", "/invoices/create", "/clients/add", "/finance/expenses/add",
                                 "/projects/add"}) {
            pages.push_back(Route::path(QLatin1String(path), [](const RouteState &) {
                auto *page = new QWidget;
                page->setObjectName(QStringLiteral("otherPage"));
                return page;
            }));
        }
        // One shell route wraps all the pages, so the dashboard gets the width that the shell
        // leaves it and not the full width of the window.
        options.routes = {Route::shell(
            [](const RouteState &state, QObject *child) {
                return new AppShell(qobject_cast<QWidget *>(child), state.location, settingsProvider());
            },
            std::move(pages))};
        appRouter = std::make_unique<router::Router>(std::move(options));
        // The view keeps a reference to the router, so the router has to be created first and
        // outlive it.
        view = std::make_unique<RouterView>(*appRouter);
        view->resize(width, 920);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        DashboardScreen *screen = nullptr;
        // The screen is searched for on each poll because it may not exist yet, and finding it is
        // not enough: the figures are ready only once loading has ended.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            screen = view->findChild<DashboardScreen *>();
            return screen && !screen->isLoading();
        }, 15000));
        return screen;
    }

    void savePictures(const QString &name)
    {
        // One wide and one narrow picture, saved under names such as dashboard_seeded_1440.png.
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            QCoreApplication::processEvents();
            // A second round handles the events that the first layout pass posted, so the picture
            // shows the settled arrangement.
            QCoreApplication::processEvents();
            view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        // Back to the width that open() uses by default, since the calling test goes on with the
        // same view.
        view->resize(1440, 920);
        QCoreApplication::processEvents();
    }

    QString labelText(const char *name) const
    {
        auto *label = view->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }

    // False both for a widget that is missing and for one that is hidden.
    bool shown(const char *name) const
    {
        auto *widget = view->findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisible();
    }

    // An empty text stands for no message bar at all, which is how the tests tell that nothing was
    // said.
    QString messageText() const
    {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }

    std::unique_ptr<test::AppBackendSession> session;
    // Empty until a test sets it; TearDown drops the policy of this name from the invoices table.
    QByteArray failurePolicy;
    // Pairs of table and policy name, for faults placed on tables other than invoices.
    QList<std::pair<QByteArray, QByteArray>> extraPolicies;
    // Declared before the view so that default destruction, which runs in reverse, would also
    // remove the view first.
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

TEST_F(DashboardStackTest, FiguresFoldEveryEdgeCaseOfTheOwnCompanyAndNothingOfAnother)
{
    // The other owner comes first because each sign-up switches the session; the company under
    // test must belong to the owner signed up last.
    seedOtherOwner(newOwner(QStringLiteral("dashboard-other")));
    const QString company = newOwner(QStringLiteral("dashboard"));
    seedEdgeCases(company);

    const std::optional<DashboardFigures> figures = runTask(DashboardService::loadFigures());
    ASSERT_TRUE(figures);
    // Invoices 400 + 1000, deposits 1150 (a map) + 200 (JSON text).
    EXPECT_DOUBLE_EQ(figures->revenue, 2750);
    // 600 still owed on the part-paid invoice, the whole draft.
    EXPECT_DOUBLE_EQ(figures->outstanding, 1350);
    EXPECT_DOUBLE_EQ(figures->expenses, 500);
    // Quotes 100 + 300 (the lead deal counted through its quote), the qualified deal, the project on
    // hold; the active project counts through its invoice.
    EXPECT_DOUBLE_EQ(figures->pipeline, 2800);
    // Two active, one lead and one prospect.
    EXPECT_EQ(figures->activeClients, 4);
    // The active and the planned project; the one on hold is in the pipeline but not here.
    EXPECT_EQ(figures->activeProjects, 2);
    EXPECT_EQ(figures->unreadCount, 2);
    // Declined and invoiced quotes are listed as well: the recent rows are not filtered by status.
    ASSERT_EQ(figures->recentQuotes.size(), 4);
    EXPECT_EQ(figures->recentQuotes.front().value("quote_number").toString(), "QUO-4") << "newest first";
    ASSERT_EQ(figures->recentInvoices.size(), 4);
    EXPECT_EQ(figures->recentInvoices.back().value("invoice_number").toString(), "INV-1");

    // Reading the fuel fills and the deposit notices now fails in the database: the load goes on
    // without them.
    // Only this owner's reads trip a fault policy: other tests share the stack and scan these rows too.
    const auto failReads = [&](const QByteArray &table, const QByteArray &rows) {
        // The company id in the name keeps it from clashing with the policy of another run on the
        // same database.
        const QByteArray policy = "dashboard-test-" + table + "-" + company.toUtf8();
        // Noted before it is created, so that TearDown removes it even if a later step throws.
        extraPolicies.append({table, policy});
        // A restrictive policy must hold in addition to the others. For the chosen rows the case
        // gives 0 and the division fails, so the query ends in an error; returning false would
        // only hide the rows. For other rows 1 / 1 = 1 lets them through.
        superuserQuery("create policy \"" + policy + "\" on public." + table +
                       " as restrictive for select to authenticated using ((1 / case when company_id = '" +
                       company.toUtf8() + "' and company_id = any (array(select kestrel_private.caller_company_ids())) and " +
                       rows + " then 0 else 1 end) = 1)");
    };
    failReads("fleet_fuel_logs", "true");
    // Limited to deposits that have been read, so that counting the unread notices in the same
    // table goes on working.
    failReads("companion_notifications", "type = 'deposit' and read_at is not null");
    // Called directly, the read throws, which proves that the complete result below comes from the
    // load absorbing the failure and not from a policy that did nothing.
    EXPECT_ANY_THROW(runTask(DashboardService::depositNotices())) << "the deposit read really fails";
    const std::optional<DashboardFigures> guarded = runTask(DashboardService::loadFigures());
    ASSERT_TRUE(guarded);
    // Only the invoices remain, 400 + 1000; the 1350 of deposits is gone.
    EXPECT_DOUBLE_EQ(guarded->revenue, 1400);
    // 120.5 + 79.5, without the fuel.
    EXPECT_DOUBLE_EQ(guarded->expenses, 200);
    EXPECT_DOUBLE_EQ(guarded->pipeline, 2800);
    EXPECT_EQ(guarded->unreadCount, 2);

    // Eleven unread notices read as ten: the badge needs no more.
    for (int i = 0; i < 9; ++i)
        insertRow(company, "companion_notifications", {{"type", "project"}, {"title", "More"}});
    EXPECT_EQ(runTask(DashboardService::unreadCount()), DashboardFigures::kUnreadReadLimit);
}

TEST_F(DashboardStackTest, TheScreenShowsTheSeededCompanyAndItsRowsOpenTheirLists)
{
    const QString company = newOwner(QStringLiteral("dashboard-screen"));
    seedEdgeCases(company);
    superuserQuery("update public.companies set name = 'Acme Plumbing' where id = $1", {company.toUtf8()});
    // Written as an upsert because the company may already have a settings row. Locking the
    // balance is what keeps the nudge hidden further down.
    superuserQuery("insert into public.app_settings (company_id, starting_balance, initial_balance_locked) "
                   "values ($1, 10000, true) on conflict (company_id) do update set starting_balance = 10000, "
                   "initial_balance_locked = true",
                   {company.toUtf8()});

    DashboardScreen *screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(labelText("dashboardTitle"), "Good morning, Acme Plumbing");
    EXPECT_EQ(labelText("dashboardDate"), "Tuesday, 16 December 2025");
    EXPECT_EQ(labelText("unreadBadge"), "2");
    // 10,000 + 2,750 - 500.
    EXPECT_EQ(labelText("netPositionValue"), "R12,250.00");
    // The view is 1440 wide here, and the shell leaves the body at least the 1100 that three
    // columns need.
    EXPECT_EQ(screen->body()->columns(), WindowsDashboardBody::Columns::Three);
    EXPECT_FALSE(shown("balanceNudge")) << "the opening balance is recorded";
    savePictures(QStringLiteral("dashboard_seeded"));

    view->resize(860, 920);
    QCoreApplication::processEvents();
    // The window is 860 wide but the body falls below 700, because the shell takes part of the
    // width; two columns would need 700 for the body alone.
    EXPECT_EQ(screen->body()->columns(), WindowsDashboardBody::Columns::One);
    view->resize(1440, 920);
    QCoreApplication::processEvents();

    // A changed setting shows without a reload.
    const int loads = screen->loadsStarted();
    // Edits a copy of the current settings and saves it through the provider, the path by which
    // the open screen hears of the change.
    CompanySettings settings = settingsProvider().state();
    settings.startingBalance = 20000;
    runTask(settingsProvider().save(settings));
    // 20,000 + 2,750 - 500. The label is polled because the new value reaches the screen
    // asynchronously.
    EXPECT_TRUE(QTest::qWaitFor([&] { return labelText("netPositionValue") == "R22,250.00"; }, 5000))
        << labelText("netPositionValue").toStdString();

    QList<DashboardActivityRow *> rows = screen->body()->findChildren<DashboardActivityRow *>();
    // Four quotes and four invoices; quotes stand first, so the front row leads to the quotes
    // list.
    ASSERT_EQ(rows.size(), 8);
    QTest::mouseClick(rows.front(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/quotes"; }, 5000));
    EXPECT_GE(loads, 1);
}

TEST_F(DashboardStackTest, AnEmptyCompanyShowsZerosAndTheEmptyActivity)
{
    newOwner(QStringLiteral("dashboard-empty"));
    // Replaces the morning clock from SetUp before the screen is built, so the title greets the
    // evening. TearDown resets it.
    Clock::setNow([] { return QDateTime(QDate(2025, 12, 16), QTime(19, 0)); });
    // An empty name brings out the fallback in the title. The company is found through the
    // signed-in user.
    superuserQuery("update public.companies set name = '' where user_id = $1",
                   {SupabaseService::currentUser()->id.toUtf8()});
    DashboardScreen *screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(labelText("dashboardTitle"), "Good evening, Kestrel SA");
    EXPECT_EQ(labelText("netPositionValue"), "R0.00");
    EXPECT_FALSE(view->findChild<QLabel *>("unreadBadge")->isVisible());
    EXPECT_TRUE(shown("emptyActivity"));
    // Nothing has locked the opening balance of this new company, so the nudge appears.
    EXPECT_TRUE(shown("balanceNudge"));
    // Neither registered for VAT nor with any revenue, so neither reason for the card applies.
    EXPECT_FALSE(shown("vatCard"));
    savePictures(QStringLiteral("dashboard_empty"));
}

TEST_F(DashboardStackTest, PingsDuringAPassGiveOneMorePassAndAFailedLoadSaysSoOncePerStreak)
{
    const QString company = newOwner(QStringLiteral("dashboard-pings"));
    seedEdgeCases(company);
    DashboardScreen *screen = open();
    ASSERT_TRUE(screen);
    // The position from the good load, kept to compare after a failed one. Within this test the
    // name hides the fixture's shown() helper.
    const QString shown = labelText("netPositionValue");

    const int before = screen->loadsStarted();
    // The first starts a pass; the three that arrive while it runs ask for one more.
    for (const char *reason : {"quote_saved", "invoice_saved", "expense_added", "deal_saved"})
        DashboardRefresh::ping(QLatin1String(reason));
    // First waits for the pass to begin: without this, the wait for its end could succeed at once,
    // before anything had started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isRefreshing(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isRefreshing(); }, 15000));
    // Four pings, two loads: one for the first ping and a single one for the three that came while
    // it ran.
    EXPECT_EQ(screen->loadsStarted(), before + 2);
    EXPECT_FALSE(screen->isLoading()) << "a pinged reload never shows the spinner";

    // Reading this company's invoices now fails in the database.
    failurePolicy = "dashboard-test-failure-" + company.toUtf8();
    // Fails by dividing by zero on this company's rows, as an error and not as an empty list,
    // because an empty list would count as a successful load with no invoices.
    superuserQuery("create policy \"" + failurePolicy +
                   "\" on public.invoices as restrictive for select to authenticated using "
                   "((1 / case when company_id = '" + company.toUtf8() + "' and company_id = any (array(select kestrel_private.caller_company_ids())) then 0 else 1 end) = 1)");
    // Pings and waits for a pass to finish. It watches the finished count because a failed pass
    // leaves the figures as they were, and the count is read before the ping so that a quick pass
    // is not missed.
    const auto passAfterPing = [&] {
        const int finished = screen->loadsFinished();
        DashboardRefresh::ping(QStringLiteral("quote_saved"));
        return QTest::qWaitFor([&] { return screen->loadsFinished() > finished && !screen->isRefreshing(); }, 15000);
    };
    ASSERT_TRUE(passAfterPing());
    EXPECT_FALSE(messageText().isEmpty());
    EXPECT_EQ(KtMessageBar::current(view.get())->tone(), KtMessageBar::Tone::Error);
    EXPECT_EQ(labelText("netPositionValue"), shown) << "the figures stay";
    // Removes the bar by hand, so that an empty text after the next pass means that no new message
    // came and not that the old one is still there.
    delete KtMessageBar::current(view.get());

    ASSERT_TRUE(passAfterPing());
    EXPECT_TRUE(messageText().isEmpty()) << "said once for the streak: " << messageText().toStdString();

    // The F5 reload with the spinner fails the same way: still quiet, and the spinner goes.
    const int started = screen->loadsStarted();
    // The key goes straight to the body, and the load has already been counted as started when the
    // call returns, so no wait is needed before the next check.
    QTest::keyClick(screen->body(), Qt::Key_F5);
    EXPECT_EQ(screen->loadsStarted(), started + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 15000));
    EXPECT_TRUE(messageText().isEmpty());

    // One successful pass ends the streak. The stored name stays set, so the policy created again
    // below is still dropped in TearDown.
    superuserQuery("drop policy \"" + failurePolicy + "\" on public.invoices");
    ASSERT_TRUE(passAfterPing());
    EXPECT_TRUE(messageText().isEmpty());
    superuserQuery("create policy \"" + failurePolicy +
                   "\" on public.invoices as restrictive for select to authenticated using "
                   "((1 / case when company_id = '" + company.toUtf8() + "' and company_id = any (array(select kestrel_private.caller_company_ids())) then 0 else 1 end) = 1)");
    ASSERT_TRUE(passAfterPing());
    // Failure, failure, failure, success, failure: the first and the last speak, the two between
    // them stay quiet.
    EXPECT_FALSE(messageText().isEmpty()) << "a new streak is told again";
}

} // namespace
} // namespace kestrel
