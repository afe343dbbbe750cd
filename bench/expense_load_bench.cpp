// expense_load_bench: the expense list's load of a large company — ExpensesService::getAll, the
// rows parsed into Expense records — next to the raw HTTP fetch of the same request (bytes only,
// through the same HttpGateway), in the same run.
//
//   expense_load_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_expense_load.sh starts a private stack, creates the owner and the expenses, and runs it.
// Each step runs N times (default 9) and the median is printed.

#include "app/back_office/expenses/expenses_service.h"
#include "app/core/json_rows.h"
#include "app/core/supabase_service.h"
#include "bench/bench_owner.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::medianMs;
using kestrel::test::runTask;

namespace {


double elapsedMs(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(args, "expense_load_bench", 9);
    if (!owner)
        return 2;
    const int runs = owner->runs;

    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "expense_load_bench");
        if (!companyId)
            return 1;
        supabase::SupabaseClient &client = SupabaseService::client();

        // The very request getAll sends, as bytes only.
        const supabase::HttpCall call = client.from(QStringLiteral("expenses"))
                                            .select()
                                            .eq(QStringLiteral("company_id"), *companyId)
                                            .order(QStringLiteral("date"), false, false)
                                            .httpCall();
        qsizetype bytes = 0;
        qsizetype count = 0;
        // Alternated, so both see the same state of the stack.
        std::vector<double> rawTimes;
        std::vector<double> getAllTimes;
        for (int run = 0; run < runs; ++run) {
            rawTimes.push_back(elapsedMs([&] { bytes = runTask(client.gateway().send(call), kLimit).body.size(); }));
            getAllTimes.push_back(elapsedMs([&] { count = runTask(ExpensesService::getAll(), kLimit).size(); }));
        }
        const double raw = median(std::move(rawTimes));
        const double getAll = median(std::move(getAllTimes));

        // The parsing alone, on rows already fetched.
        const QJsonArray rows = runTask(client.from(QStringLiteral("expenses"))
                                            .select()
                                            .eq(QStringLiteral("company_id"), *companyId)
                                            .order(QStringLiteral("date"), false, false)
                                            .execute(),
                                        kLimit)
                                    .rows();
        const double records = medianMs(runs, [&] { count = JsonRows::records<Expense>(rows).size(); });

        std::printf("expense_load_bench: %lld expenses, %.1f MB, median of %d runs\n", qlonglong(count),
                    double(bytes) / 1e6, runs);
        std::printf("%-44s %9.2f ms\n", "raw fetch (getAll's request, bytes only)", raw);
        std::printf("%-44s %9.2f ms\n", "ExpensesService::getAll (fetch + records)", getAll);
        std::printf("%-44s %9.2f ms\n", "Expense records from fetched rows", records);
        const double added = getAll - raw;
        std::printf("\nparsing added %.2f ms (%.0f%% of the fetch): %s\n", added, 100.0 * added / raw,
                    added < raw ? "within the aim" : "ABOVE the aim");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "expense_load_bench: %s\n", error.what());
        SupabaseService::resetForTesting();
        return 1;
    }
    SupabaseService::resetForTesting();
    return 0;
}
