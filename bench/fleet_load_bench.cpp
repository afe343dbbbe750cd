// fleet_load_bench: the fleet's reads on a large company — FleetService::getFuelTotal over 20,000
// fills and getDashboardSummary over 500 vehicles with their bookings, trips and fills — each next to
// the raw HTTP fetch of the same requests (bytes only, through the same HttpGateway), in the same
// run; and the report by driver's CSV of the 500 vehicles built from a fetched report.
//
//   fleet_load_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_fleet_load.sh starts a private stack, seeds bench/fleet_fixture.sql and runs it. Each
// step runs N times (default 9) and the median is printed.

#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/fleet/driver_report.h"
#include "app/fleet/fleet_service.h"
#include "app/fleet/fleet_summary.h"
#include "bench/bench_owner.h"
#include "bench/fleet_summary_calls.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <cstdio>
#include <vector>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::medianMs;
using kestrel::test::runTask;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(app.arguments(), "fleet_load_bench", 9);
    if (!owner)
        return 2;
    const int runs = owner->runs;

    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "fleet_load_bench");
        if (!companyId)
            return 1;
        supabase::SupabaseClient &client = SupabaseService::client();

        const supabase::HttpCall fuelCall =
            client.from("fleet_fuel_logs").select("total_cost").eq("company_id", *companyId).httpCall();
        const std::vector<supabase::HttpCall> calls = bench::fleetSummaryCalls(client, *companyId);

        double total = 0;
        FleetDashboardSummary summary;
        const double rawFuel = medianMs(runs, [&] { runTask(client.gateway().send(fuelCall), kLimit); });
        const double fuel = medianMs(runs, [&] { total = runTask(FleetService::getFuelTotal(), kLimit); });
        const double rawSummary = medianMs(runs, [&] {
            for (const supabase::HttpCall &call : calls)
                runTask(client.gateway().send(call), kLimit);
        });
        const double summaryMs = medianMs(runs, [&] { summary = runTask(FleetService::getDashboardSummary(), kLimit); });

        const DriverServiceReport report = runTask(FleetService::serviceDatesReportByDriver(), kLimit);
        QByteArray csv;
        const double csvMs = medianMs(runs, [&] { csv = DriverReports::csv(report); });
        qsizetype vehicles = 0;
        for (const DriverServiceGroup &group : report)
            vehicles += group.rows.size();

        std::printf("fleet_load_bench: %d vehicles, %lld alerts, fuel total R%.2f, median of %d runs\n",
                    summary.totalVehicles, qlonglong(summary.alerts.size()), total, runs);
        std::printf("%-48s %9.2f ms\n", "raw fetch (getFuelTotal's request)", rawFuel);
        std::printf("%-48s %9.2f ms\n", "FleetService::getFuelTotal", fuel);
        std::printf("%-48s %9.2f ms\n", "raw fetch (the summary's five requests)", rawSummary);
        std::printf("%-48s %9.2f ms\n", "FleetService::getDashboardSummary", summaryMs);
        std::printf("%-48s %9.2f ms  (%lld vehicles, %lld bytes)\n", "report by driver CSV", csvMs,
                    qlonglong(vehicles), qlonglong(csv.size()));
        std::printf("\nCSV of the report: %s the 20 ms aim\n", csvMs < 20 ? "within" : "ABOVE");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fleet_load_bench: %s\n", error.what());
        SupabaseService::resetForTesting();
        return 1;
    }
    SupabaseService::resetForTesting();
    return 0;
}
