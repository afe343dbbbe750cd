// The fleet dashboard during an outage: a failed load says so rather than showing an empty fleet,
// and keeps what was already shown. Runs a stack of its own, since it stops the backend.
#include "app/core/supabase_service.h"
#include "app/fleet/fleet_dashboard_screen.h"
#include "app/fleet/fleet_routes.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/private_stack.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Loads the fleet dashboard from a private stack with one vehicle, then ends the backend process
// and checks two cases. A reload of the open dashboard must report the failure and keep its card,
// and a dashboard reached again by navigation must show the failure text instead of the empty
// state. The order matters: the vehicle has to be stored and shown before the backend stops, or
// there would be nothing to keep.
bool stopBackend(const PrivateStack &stack)
{
    QFile pidFile(stack.runDir() + QStringLiteral("/pids/backend.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
        return false;
    // Signal 0 only asks whether the process still exists. SIGTERM merely requests the exit, so
    // without this wait of up to ten seconds the next load could still be answered.
    return QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 10000);
}

// Compares the whole text of a label and skips hidden ones, so a message that is built but not
// shown does not count.
bool showsText(QWidget *screen, const QString &text)
{
    for (auto *label : screen->findChildren<QLabel *>()) {
        if (label->isVisibleTo(screen) && label->text() == text)
            return true;
    }
    return false;
}

TEST(FleetScreensBackendDown, AFailedLoadSaysSoAndKeepsWhatWasShown)
{
    AppTheme::apply(ThemePreset::all().front());
    UiTiming::setScale(0);
    PrivateStack stack(QStringLiteral("fleet-screens-down"));
    // Declared after the stack so that it is destroyed first, while the stack it was given still
    // exists.
    PrivateStackTeardown teardown(stack);
    ASSERT_TRUE(stack.run(QStringLiteral("start")));
    qputenv("KESTREL_RUN_DIR", stack.runDir().toUtf8());
    AppBackendSession session(stack.value(QStringLiteral("KESTREL_BACKEND_URL")),
                              stack.value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8());
    session.signUpOwner(QStringLiteral("fleet-screens-down"));
    const QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    superuserQuery("insert into public.vehicles (company_id, registration) values ($1, 'CA 1')", {companyId.toUtf8()});

    router::Router::Options options;
    options.routes = fleetRoutes();
    options.initialLocation = QStringLiteral("/fleet");
    router::Router appRouter(std::move(options));
    RouterView view(appRouter);
    view.resize(1440, 920);
    view.show();
    // Asks the view at each call, because navigation can change the current page; null when that
    // page is not the dashboard.
    const auto dashboard = [&] { return qobject_cast<FleetDashboardScreen *>(view.currentPage()); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard() && !dashboard()->isLoading(); }, 10000));
    ASSERT_EQ(dashboard()->cards().size(), 1);

    ASSERT_TRUE(stopBackend(stack));
    runTask(dashboard()->load());
    KtMessageBar *bar = KtMessageBar::current(&view);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().startsWith("Failed: ")) << bar->text().toStdString();
    EXPECT_EQ(dashboard()->cards().size(), 1) << "the fleet already shown stays";

    // A dashboard opened during the outage says it could not load, not that there are no vehicles.
    appRouter.go(QStringLiteral("/fleet/report-by-driver"));
    appRouter.go(QStringLiteral("/fleet"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard() && !dashboard()->isLoading(); }, 20000));
    EXPECT_TRUE(dashboard()->loadFailure().startsWith("Failed: "));
    EXPECT_TRUE(showsText(dashboard(), "Could not load the fleet"));
    EXPECT_FALSE(showsText(dashboard(), "No vehicles yet"));
    view.grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("fleet_dashboard_outage.png")));
    UiTiming::setScale(1);
}

} // namespace
