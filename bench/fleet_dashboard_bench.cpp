// fleet_dashboard_bench: /fleet on a large company (500 vehicles, a third alerting, 2,000 maintenance
// rows, 20,000 fuel fills) from opening the route to the laid-out page offscreen at 1440×920, next
// to the raw HTTP fetch of the same requests (bytes only, through the same HttpGateway) in the same
// run, with the process's peak memory.
//
//   fleet_dashboard_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_fleet_dashboard.sh starts a private stack, seeds bench/fleet_fixture.sql and runs it.
// Each step runs N times (default 7) and the median is printed.

#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/fleet/fleet_dashboard_screen.h"
#include "app/fleet/fleet_routes.h"
#include "app/fleet/fleet_service.h"
#include "app/fleet/fleet_summary.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "bench/bench_owner.h"
#include "bench/fleet_summary_calls.h"
#include "platform/router/router.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::medianMs;
using kestrel::test::runTask;

namespace {

// Runs the event loop until `done` holds; false when the limit passed first.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > std::chrono::milliseconds(kLimit).count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

long peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(app.arguments(), "fleet_dashboard_bench", 7);
    if (!owner)
        return 2;
    const int runs = owner->runs;
    AppTheme::apply(ThemePreset::all().front());
    UiTiming::setScale(0);

    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "fleet_dashboard_bench");
        if (!companyId)
            return 1;
        supabase::SupabaseClient &client = SupabaseService::client();
        const std::vector<supabase::HttpCall> calls = bench::fleetSummaryCalls(client, *companyId);

        const long memoryBefore = peakMemoryMiB();
        const double raw = medianMs(runs, [&] {
            for (const supabase::HttpCall &call : calls)
                runTask(client.gateway().send(call), kLimit);
        });

        const double summary = medianMs(runs, [&] { runTask(FleetService::getDashboardSummary(), kLimit); });

        int cards = 0;
        int alerts = 0;
        bool laidOut = true;
        const double screen = medianMs(runs, [&] {
            router::Router::Options options;
            options.routes = fleetRoutes();
            options.initialLocation = QStringLiteral("/fleet");
            router::Router router(std::move(options));
            RouterView view(router);
            view.resize(1440, 920);
            view.show();
            laidOut = laidOut && spinUntil([&] {
                auto *page = qobject_cast<FleetDashboardScreen *>(view.currentPage());
                return page && !page->isLoading() && !page->cards().isEmpty() && page->cards().back()->isVisible()
                    && page->columnCount() > 0;
            });
            auto *page = qobject_cast<FleetDashboardScreen *>(view.currentPage());
            QCoreApplication::sendPostedEvents(); // the last layout requests
            if (page) {
                cards = static_cast<int>(page->cards().size());
                alerts = static_cast<int>(page->alertCards().size());
            }
        });
        const double ratio = raw > 0 ? screen / raw : 0;

        std::printf("fleet_dashboard_bench: %d vehicle cards, %d alert cards, median of %d runs\n", cards, alerts, runs);
        std::printf("%-52s %9.2f ms\n", "raw fetch (the dashboard's five requests)", raw);
        std::printf("%-52s %9.2f ms\n", "FleetService::getDashboardSummary", summary);
        std::printf("%-52s %9.2f ms  (%.2f× the raw fetch)\n", "/fleet opened to laid out, 1440x920 offscreen", screen, ratio);
        std::printf("%-52s %9ld MiB  (%ld MiB before the runs)\n", "peak memory", peakMemoryMiB(), memoryBefore);
        std::printf("\n/fleet: %s the 2× aim%s\n", ratio <= 2.0 ? "within" : "ABOVE", laidOut ? "" : " (a run timed out)");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fleet_dashboard_bench: %s\n", error.what());
        SupabaseService::resetForTesting();
        return 1;
    }
    SupabaseService::resetForTesting();
    return 0;
}
