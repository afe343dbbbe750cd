/*
 * Gives a bench its settings, a signed-in session and its timing loops. Asynchronous backend calls
 * are driven to completion one at a time under a shared time limit, so sign-in is finished when it
 * returns. The timing loops expect at least one run, which the option reader guarantees.
 */
#include "bench/bench_owner.h"

#include "app/core/app_data_folder.h"
#include "app/core/supabase_service.h"
#include "tests/support/run_task.h"

#include <QElapsedTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace kestrel::bench {

namespace {

QString argument(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const qsizetype at = args.indexOf(name);
    // An option that comes last has no value after it and gives the fallback.
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

} // namespace

std::optional<BenchOwner> readBenchOwner(const QStringList &args, const char *program, int defaultRuns)
{
    BenchOwner owner;
    owner.url = argument(args, QStringLiteral("--url"));
    owner.anonKey = argument(args, QStringLiteral("--anon-key")).toUtf8();
    owner.email = argument(args, QStringLiteral("--email"));
    owner.password = argument(args, QStringLiteral("--password"));
    // Text that is no number converts to 0 and so becomes 1 run, not the default; negative counts
    // end at 1 too.
    owner.runs = std::max(1, argument(args, QStringLiteral("--runs"), QString::number(defaultRuns)).toInt());
    if (owner.url.isEmpty() || owner.anonKey.isEmpty() || owner.email.isEmpty() || owner.password.isEmpty()) {
        std::fprintf(stderr, "usage: %s --url URL --anon-key KEY --email E --password P [--runs N]\n", program);
        return std::nullopt;
    }
    return owner;
}

std::optional<QString> BenchSession::signIn(const BenchOwner &owner, const char *program)
{
    // The data folder and the client start are both set before initialize, so that start-up
    // already uses them.
    AppDataFolder::setPath(m_dataFolder.path());
    // The address and key are copied, but the session store is reached through `this`, so this
    // object must outlive the registered function.
    SupabaseService::setClientStart([url = owner.url, anonKey = owner.anonKey, this] {
        return SupabaseService::startClient(url, anonKey, &m_sessions);
    });
    test::runTask(SupabaseService::initialize(), kLimit);
    test::runTask(SupabaseService::signIn(owner.email, owner.password), kLimit);
    std::optional<QString> companyId = test::runTask(SupabaseService::getCompanyId(), kLimit);
    if (!companyId)
        std::fprintf(stderr, "%s: the owner has no company\n", program);
    return companyId;
}

double medianMs(int runs, const std::function<void()> &step, const std::function<void()> &prepare)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle times: 4 runs give index 2, the third
    // fastest.
    return times[times.size() / 2];
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

Measure measure(int runs, const std::function<void()> &step)
{
    Measure result;
    for (int run = 0; run < runs; ++run) {
        // The peak never falls during a process. If it rises from 300,000 to 340,000 in one run
        // and the next stays below that, the growths are 40,000 and 0, and the maximum keeps
        // 40,000.
        malloc_trim(0);
        const long peakBefore = peakRssKb();
        QElapsedTimer timer;
        timer.start();
        step();
        result.bestMs = std::min(result.bestMs, double(timer.nsecsElapsed()) / 1e6);
        result.peakGrowthKb = std::max(result.peakGrowthKb, peakRssKb() - peakBefore);
    }
    return result;
}

} // namespace kestrel::bench
