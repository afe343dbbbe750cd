// The home dashboard reads the fleet's fuel total and must load while the backend is down. Runs a
// stack of its own, since it stops the backend.
#include "app/core/supabase_service.h"
#include "app/fleet/fleet_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/private_stack.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Ends the backend through the pid file in the stack's run folder, and reports true only once the
// process is gone.
bool stopBackend(const PrivateStack &stack)
{
    QFile pidFile(stack.runDir() + QStringLiteral("/pids/backend.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    // Text that is no number converts to 0. Zero and negative values must not reach kill(), which
    // would signal whole groups of processes.
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
        return false;
    // Signal 0 delivers nothing and only asks whether the process exists; the wait lasts up to 10
    // seconds.
    return QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 10000);
}

TEST(FleetBackendDown, TheFuelTotalIsZeroInsteadOfAFailure)
{
    PrivateStack stack(QStringLiteral("fleet-down"));
    // Declared after the stack, so it is destroyed first, also when an ASSERT leaves the test
    // early.
    PrivateStackTeardown teardown(stack);
    ASSERT_TRUE(stack.run(QStringLiteral("start")));
    qputenv("KESTREL_RUN_DIR", stack.runDir().toUtf8()); // superuser queries go to this stack
    AppBackendSession session(stack.value(QStringLiteral("KESTREL_BACKEND_URL")),
                              stack.value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8());
    session.signUpOwner(QStringLiteral("fleet-down"));
    const QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    const QByteArray vehicleId = superuserQuery(
        "insert into public.vehicles (company_id, registration) values ($1, 'CA 1') returning id", {companyId.toUtf8()});
    superuserQuery("insert into public.fleet_fuel_logs (company_id, vehicle_id, filled_at, litres, total_cost) "
                   "values ($1, $2, now(), 40, 120.5)",
                   {companyId.toUtf8(), vehicleId});
    // The fuel log must count while the backend runs; otherwise the zero below could just mean an
    // empty table.
    ASSERT_DOUBLE_EQ(runTask(FleetService::getFuelTotal()), 120.5);

    ASSERT_TRUE(stopBackend(stack));
    // Only this total turns an outage into 0.0; getAll() below still throws.
    EXPECT_EQ(runTask(FleetService::getFuelTotal()), 0.0);
    EXPECT_THROW(runTask(FleetService::getAll()), std::exception) << "other reads report the outage";
}

} // namespace
