// vehicle_detail_bench: one vehicle's page at its fullest (50 trips, fuel fills, maintenance records,
// inspections with signatures and incidents) next to the raw HTTP fetch of the same six requests
// (bytes only, through the same HttpGateway, the five lists side by side as the page sends them), in
// the same run: the rows read into records from those bytes, loadVehicleDetail (fetch and read), and
// the route opened to its laid-out page offscreen at 1440×920.
//
//   vehicle_detail_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_vehicle_detail.sh starts a private stack, seeds bench/vehicle_detail_fixture.sql and runs
// it. Each step runs N times (default 9) and the median is printed.

#include "app/core/json_rows.h"
#include "app/core/supabase_service.h"
#include "app/fleet/fleet_routes.h"
#include "app/fleet/fleet_service.h"
#include "app/fleet/vehicle_detail/inspections_tab.h"
#include "app/fleet/vehicle_detail/vehicle_detail_data.h"
#include "app/fleet/vehicle_detail/vehicle_detail_screen.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QTabWidget>

#include <cstdio>
#include <memory>
#include <vector>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::medianMs;
using kestrel::test::runTask;

namespace {

// Runs the event loop until the condition holds, since the page's requests and layout advance only
// through events. The condition is checked first, so one that is already true returns at once.
// False means kLimit has passed.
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

// The vehicle list, then the five lists started together; the answers' bodies.
QCoro::Task<QList<QByteArray>> rawFetch(supabase::HttpGateway *gateway, std::vector<supabase::HttpCall> calls)
{
    // Bodies are kept in the order of the calls, whichever answer arrives first; the reading step
    // in main() picks them out by position.
    QList<QByteArray> bodies;
    // Awaited alone, so no list is requested before the vehicle answer is in.
    const supabase::HttpAnswer vehicles = co_await gateway->send(calls.at(0));
    bodies << vehicles.body;
    // A QCoro task starts running when it is created, so this loop puts all the list requests in
    // flight. The loop after it only collects answers; awaiting inside the first loop would send
    // them one by one.
    std::vector<QCoro::Task<supabase::HttpAnswer>> lists;
    for (std::size_t i = 1; i < calls.size(); ++i)
        lists.push_back(gateway->send(calls.at(i)));
    for (auto &task : lists) {
        const supabase::HttpAnswer answer = co_await std::move(task);
        bodies << answer.body;
    }
    co_return bodies;
}

// A body that is not a JSON array becomes an empty array and so counts as no rows.
QJsonArray rowsOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).array();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The last argument is the number of runs used when the command line names none.
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(app.arguments(), "vehicle_detail_bench", 9);
    if (!owner)
        return 2;
    const int runs = owner->runs;
    AppTheme::apply(ThemePreset::all().front());
    UiTiming::setScale(0);

    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "vehicle_detail_bench");
        if (!companyId)
            return 1;
        QString vehicleId;
        QString emptyId; // a vehicle without rows: the page's cost apart from its lists
        // The fixture's vehicles are found by registration, so no id has to be written into the
        // bench. CA DETAIL is required; without CA 002 only the empty-page figure is skipped.
        for (const Vehicle &vehicle : runTask(FleetService::getAll(), kLimit)) {
            if (vehicle.registration == QLatin1String("CA DETAIL"))
                vehicleId = vehicle.id;
            else if (vehicle.registration == QLatin1String("CA 002"))
                emptyId = vehicle.id;
        }
        if (vehicleId.isEmpty()) {
            std::fprintf(stderr, "vehicle_detail_bench: no vehicle CA DETAIL; seed bench/vehicle_detail_fixture.sql\n");
            return 1;
        }

        supabase::SupabaseClient &client = SupabaseService::client();
        const QString company = QStringLiteral("company_id");
        const QString vehicle = QStringLiteral("vehicle_id");
        // Builds one list request for this company and vehicle, with the row limit taken from
        // FleetService. httpCall() yields the request as a value, which rawFetch() can send again
        // on each run.
        const auto list = [&](const char *table, const char *columns, const char *order) {
            return client.from(QLatin1String(table)).select(QLatin1String(columns)).eq(company, *companyId).eq(vehicle, vehicleId)
                .order(QLatin1String(order), false, false).limit(FleetService::kPerVehicleLimit).httpCall();
        };
        // The order matters twice: rawFetch() sends the first call alone and the rest together,
        // and the reading step matches each position to a record type.
        const std::vector<supabase::HttpCall> calls = {
            client.from("vehicles").select("*, team_members(full_name)").eq(company, *companyId)
                .order("registration", false, false).httpCall(),
            list("fleet_trips", "*, vehicles(registration)", "started_at"),
            list("fleet_fuel_logs", "*, vehicles(registration)", "filled_at"),
            list("fleet_maintenance", "*, vehicles(registration)", "created_at"),
            list("fleet_inspections", "*", "inspected_at"),
            list("fleet_incidents", "*", "occurred_at"),
        };

        QList<QByteArray> bodies;
        // Each run overwrites the bodies, so the last run's answers remain for the reading step,
        // which therefore has to come after this one.
        const double raw = medianMs(runs, [&] { bodies = runTask(rawFetch(&client.gateway(), calls), kLimit); });

        qsizetype rows = 0;
        const double parse = medianMs(runs, [&] {
            // Assigns rather than adds, so the count starts over on each run and ends as the total
            // of one run.
            rows = JsonRows::records<Vehicle>(rowsOf(bodies.at(0))).size();
            rows += JsonRows::records<FleetTrip>(rowsOf(bodies.at(1))).size();
            rows += JsonRows::records<FuelLog>(rowsOf(bodies.at(2))).size();
            rows += JsonRows::records<MaintenanceRecord>(rowsOf(bodies.at(3))).size();
            rows += JsonRows::records<FleetInspection>(rowsOf(bodies.at(4))).size();
            rows += JsonRows::records<FleetIncident>(rowsOf(bodies.at(5))).size();
        });

        VehicleDetailData data;
        const double load = medianMs(runs, [&] { data = runTask(loadVehicleDetail(vehicleId), kLimit); });
        // A list that has no value counts as empty here. This total leaves out the vehicle list,
        // which the count of rows read includes.
        const qsizetype listed = data.trips.value_or(QList<FleetTrip>()).size() + data.fuelLogs.value_or(QList<FuelLog>()).size()
                                 + data.maintenance.value_or(QList<MaintenanceRecord>()).size()
                                 + data.inspections.value_or(QList<FleetInspection>()).size()
                                 + data.incidents.value_or(QList<FleetIncident>()).size();

        // Stays false once one opening has timed out, and the closing message is printed from it.
        bool laidOut = true;
        // Declared before the view, which is built on a reference to it: locals are destroyed in
        // reverse order, so the view goes first.
        std::unique_ptr<router::Router> router;
        std::unique_ptr<RouterView> view;
        // Null while there is no view or while the current page is of another type, so the wait
        // below can ask again on each turn.
        const auto page = [&] { return view ? qobject_cast<FleetVehicleDetailScreen *>(view->currentPage()) : nullptr; };
        const auto openPage = [&](const QString &id) {
            // The old view has to go before its router is replaced. A new router and view for each
            // opening also mean that no run reuses a page built by an earlier one.
            view.reset();
            router::Router::Options options;
            options.routes = fleetRoutes();
            options.initialLocation = QStringLiteral("/fleet/vehicle/") + id;
            router = std::make_unique<router::Router>(std::move(options));
            view = std::make_unique<RouterView>(*router);
            view->resize(1440, 920);
            view->show();
            // The page counts as ready when loading is over, the vehicle is there and the info
            // section has at least one column.
            laidOut = laidOut && spinUntil([&] {
                FleetVehicleDetailScreen *shown = page();
                return shown && !shown->isLoading() && shown->vehicle() && shown->infoColumnCount() > 0;
            });
            // Delivers events still queued, such as layout requests, so that their work falls
            // inside the measured opening.
            QCoreApplication::sendPostedEvents();
        };
        // Prints as 0.00 ms when the vehicle without rows was not found.
        const double emptyScreen = emptyId.isEmpty() ? 0 : medianMs(runs, [&] { openPage(emptyId); });
        const double screen = medianMs(runs, [&] { openPage(vehicleId); });
        // The other four tabs are built when first selected.
        int inspectionCards = 0;
        // The second function opens a new page, because a page whose tabs have been selected has
        // none left to build.
        const double tabs = medianMs(
            runs,
            [&] {
                // Relies on the enumerators from Trips to Inspections being consecutive and equal
                // to the tab indexes.
                for (int tab = FleetVehicleDetailScreen::Trips; tab <= FleetVehicleDetailScreen::Inspections; ++tab) {
                    page()->tabs()->setCurrentIndex(tab);
                    // Handles what each selection has queued before moving on, so a tab's deferred
                    // work is counted as well.
                    QCoreApplication::sendPostedEvents();
                }
                // Read after the loop, because the inspections tab is built when it is selected.
                inspectionCards = int(page()->inspectionsTab()->cards().size());
            },
            [&] { openPage(vehicleId); });
        // Takes the page down while the Supabase service is still set up; the reset comes after
        // the report.
        view.reset();

        std::printf("vehicle_detail_bench: %lld rows read, %lld in the page's five lists, %d inspection cards, median of %d runs\n",
                    static_cast<long long>(rows), static_cast<long long>(listed), inspectionCards, runs);
        std::printf("%-58s %9.2f ms\n", "raw fetch (vehicles, then the five lists side by side)", raw);
        std::printf("%-58s %9.2f ms\n", "rows read into records from those bytes", parse);
        // The ratio compares against the bare requests: 30 ms against 20 ms prints 1.50×. A raw
        // time of zero prints 0 instead of dividing.
        std::printf("%-58s %9.2f ms  (%.2f× the raw fetch)\n", "loadVehicleDetail (fetch and read)", load, raw > 0 ? load / raw : 0);
        std::printf("%-58s %9.2f ms\n", "the page of a vehicle without rows, opened to laid out", emptyScreen);
        std::printf("%-58s %9.2f ms  (%.2f× the raw fetch)\n", "/fleet/vehicle/:id opened to laid out, 1440x920", screen,
                    raw > 0 ? screen / raw : 0);
        std::printf("%-58s %9.2f ms\n", "Trips, Fuel, Maintenance, Inspections each selected once", tabs);
        if (!laidOut)
            std::printf("\na run timed out before the page was laid out\n");
    } catch (const std::exception &error) {
        // An exception from any step above lands here, and the service is reset on this way out as
        // it is after a full run.
        std::fprintf(stderr, "vehicle_detail_bench: %s\n", error.what());
        SupabaseService::resetForTesting();
        return 1;
    }
    SupabaseService::resetForTesting();
    return 0;
}
