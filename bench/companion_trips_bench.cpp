// companion_trips_bench: trips by companion over 20,000 trips of 60 drivers: the raw HTTP fetch of
// the summary's one request (bytes only, through the same gateway), FleetService's fetch and
// per-driver sums, and /fleet/trips-by-companion opened to laid out offscreen at 1440×920, all in
// the same run.
//
//   companion_trips_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_companion_trips.sh starts a private stack, seeds bench/companion_trips_fixture.sql and
// runs it. Each step runs N times (default 7) and the median is printed.

#include "app/core/supabase_service.h"
#include "app/fleet/companion_trips/fleet_trips_by_companion_screen.h"
#include "app/fleet/fleet_routes.h"
#include "app/fleet/fleet_service.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/kt_card.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "bench/bench_owner.h"
#include "platform/router/router.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::medianMs;
using kestrel::test::runTask;

namespace {

// Polls on the calling thread: done() is tested before the clock and before each turn of the event
// loop, so a condition that already holds returns true without processing events. Once kLimit has
// passed it returns false, which keeps a page that never loads from hanging the bench.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > std::chrono::milliseconds(kLimit).count())
            return false;
        // Returns as soon as no events are pending, or after about 5 ms of them, so done() is
        // tested often and the measured time overshoots little.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform plugin while it is constructed, so this has to come first.
    // It replaces a value set by the caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(app.arguments(), "companion_trips_bench", 7);
    if (!owner)
        return 2;
    const int runs = owner->runs;
    AppTheme::apply(ThemePreset::all().front());
    UiTiming::setScale(0);

    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "companion_trips_bench");
        if (!companyId)
            return 1;
        supabase::SupabaseClient &client = SupabaseService::client();
        // Built as the service builds it.
        const supabase::HttpCall call =
            client.from("fleet_trips")
                .select("driver_id, driver_name, team_members(full_name, companion_ref), distance_km, fuel_used_litres, "
                        "started_at, status")
                .eq(QStringLiteral("company_id"), *companyId)
                .order("started_at", false, false)
                .httpCall();

        qsizetype bytes = 0;
        // The call was built above, outside the timed step, so this covers sending it and
        // receiving the body, with no parsing here. bytes keeps the size from the last run.
        const double raw = medianMs(runs, [&] { bytes = runTask(client.gateway().send(call), kLimit).body.size(); });

        QList<TripSummaryRow> rows;
        const double summary = medianMs(runs, [&] { rows = runTask(FleetService::getTripSummaryByDriver(), kLimit); });
        int trips = 0;
        for (const TripSummaryRow &row : rows)
            trips += row.tripCount;

        int cards = 0;
        bool laidOut = true;
        // Each run builds its own router and view, so no page is carried over from the run before.
        // The view refers to the router and is declared after it, so it is destroyed first.
        const double screen = medianMs(runs, [&] {
            router::Router::Options options;
            options.routes = fleetRoutes();
            options.initialLocation = QStringLiteral("/fleet/trips-by-companion");
            router::Router router(std::move(options));
            RouterView view(router);
            view.resize(1440, 920);
            view.show();
            // One timeout leaves laidOut false for good, and && then skips the wait in later runs.
            // The last printed line reports it.
            laidOut = laidOut && spinUntil([&] {
                // Until the route shows this screen the cast gives null and the wait goes on. At
                // least one visible card is required, so a company without trips would run into
                // the time limit.
                auto *page = qobject_cast<FleetTripsByCompanionScreen *>(view.currentPage());
                return page && !page->isLoading() && !page->driverCards().isEmpty() && page->driverCards().front()->isVisible();
            });
            // Delivers events still queued, such as layout requests, so that work falls inside the
            // run.
            QCoreApplication::sendPostedEvents();
            if (auto *page = qobject_cast<FleetTripsByCompanionScreen *>(view.currentPage()))
                cards = int(page->driverCards().size());
        });
        const double ratio = raw > 0 ? screen / raw : 0;

        std::printf("companion_trips_bench: %d trips in %d driver cards (%lld bytes), median of %d runs\n", trips, cards,
                    static_cast<long long>(bytes), runs);
        std::printf("%-56s %9.2f ms\n", "raw fetch (the summary's one request)", raw);
        std::printf("%-56s %9.2f ms\n", "FleetService::getTripSummaryByDriver (fetch and sums)", summary);
        std::printf("%-56s %9.2f ms  (%.2f× the raw fetch)\n", "/fleet/trips-by-companion to laid out, 1440x920", screen, ratio);
        // The verdict uses the unrounded ratio: 2.004 prints as 2.00× and still counts as ABOVE.
        std::printf("\ntrips by companion: %s the 2× aim%s\n", ratio <= 2.0 ? "within" : "ABOVE", laidOut ? "" : " (a run timed out)");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "companion_trips_bench: %s\n", error.what());
        // The client is dropped while the application object and the session still exist, since
        // both are destroyed only when main returns.
        SupabaseService::resetForTesting();
        return 1;
    }
    SupabaseService::resetForTesting();
    return 0;
}
