// dashboard_load_bench: the owner dashboard's load of a large company — each read alone, then the
// whole load with every read started at once and folded — and the desktop body laid out offscreen
// after the figures arrive.
//
//   dashboard_load_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_dashboard_load.sh starts a private stack, creates the owner and the rows, and runs it.
// Each step runs N times (default 1) and the median is printed.

#include "app/back_office/expenses/expenses_service.h"
#include "app/core/supabase_service.h"
#include "app/customers/clients/crm_service.h"
#include "app/customers/deals/deals_service.h"
#include "app/customers/projects/projects_service.h"
#include "app/fleet/fleet_service.h"
#include "app/home/dashboard/dashboard_service.h"
#include "app/home/dashboard/windows_dashboard_body.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"
#include "bench/bench_owner.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::medianMs;
using kestrel::test::runTask;

namespace {

// One row of the table of single reads. The steps may capture main's counters by reference, so a
// Read must not outlive them; name points at a string literal and owns nothing.
struct Read {
    const char *name;
    std::function<void()> step;
};

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform named in the environment, so the body can be watched on a real display, and
    // falls back to offscreen when the variable is unset or empty. It must run before QApplication
    // is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(args, "dashboard_load_bench", 1);
    if (!owner)
        return 2;
    const int runs = owner->runs;

    bench::BenchSession session;
    try {
        // Only success matters here: the service calls below take no company id, so the returned
        // one is not kept.
        if (!session.signIn(*owner, "dashboard_load_bench"))
            return 1;
        // Warm the connection and the settings holder outside the timings.
        runTask(settingsProvider().reload(), kLimit);

        qsizetype invoices = 0;
        qsizetype quotes = 0;
        qsizetype expenses = 0;
        // The steps run one after another, and runTask finishes each before the next begins, so no
        // read shares its time with another. The three counters are overwritten by each run and
        // hold the last run's sizes.
        const std::vector<Read> reads = {
            {"settings reload", [] { runTask(settingsProvider().reload(), kLimit); }},
            {"invoices (dashboard columns)", [&] { invoices = runTask(DashboardService::invoiceRows(), kLimit).size(); }},
            {"quotes (dashboard columns)", [&] { quotes = runTask(DashboardService::quoteRows(), kLimit).size(); }},
            {"ExpensesService::getAll", [&] { expenses = runTask(ExpensesService::getAll(), kLimit).size(); }},
            {"CrmService::statusCounts", [] { runTask(CrmService::statusCounts(), kLimit); }},
            {"ProjectsService::getAll", [] { runTask(ProjectsService::getAll(), kLimit); }},
            {"DealsService::getAll", [] { runTask(DealsService::getAll(), kLimit); }},
            {"FleetService::getFuelTotal", [] { runTask(FleetService::getFuelTotal(), kLimit); }},
            {"deposit notices", [] { runTask(DashboardService::depositNotices(), kLimit); }},
            {"unread notices", [] { runTask(DashboardService::unreadCount(), kLimit); }},
        };
        std::printf("dashboard_load_bench: median of %d run(s)\n", runs);
        double slowest = 0;
        const char *slowestName = "";
        for (const Read &read : reads) {
            const double ms = medianMs(runs, read.step);
            std::printf("  %-34s %9.1f ms\n", read.name, ms);
            // With medians of 40, 95 and 60 ms, 95 is kept along with its name. An equal later
            // time does not replace the first.
            if (ms > slowest) {
                slowest = ms;
                slowestName = read.name;
            }
        }
        std::printf("  (%lld invoices, %lld quotes, %lld expenses)\n", qlonglong(invoices), qlonglong(quotes),
                    qlonglong(expenses));

        std::optional<DashboardSources> sources;
        // Compared with the slowest single read because overlapping reads should take little
        // longer than that one. With reads of 40, 95 and 60 ms, a load of 110 ms gives 1.16x,
        // while running them in turn would take 195 ms, or 2.05x.
        const double load = medianMs(runs, [&] { sources = runTask(DashboardService::load(), kLimit); });
        DashboardFigures figures;
        // Works on the lists already in memory, so no request is timed. It dereferences sources,
        // so the load step must have run first; the figures also feed the body and the closing
        // line.
        const double fold = medianMs(runs, [&] { figures = DashboardFigures::fold(*sources); });
        std::printf("  %-34s %9.1f ms   (%.2fx the slowest read, %s; aim <= 1.5x)\n", "whole load, all reads at once",
                    load, load / slowest, slowestName);
        std::printf("  %-34s %9.1f ms\n", "fold of the loaded lists", fold);

        AppTheme::apply(ThemePreset::all().front());
        WindowsDashboardBody body;
        body.resize(1440 - 230, 920);
        body.show();
        // Handles the events of the first showing before any timing starts, so the runs below
        // measure an update of a visible body.
        QApplication::processEvents();
        const CompanySettings &settings = settingsProvider().state();
        DashboardBodyInputs inputs;
        inputs.companyName = settings.companyName;
        inputs.funds = settings.startingBalance + settings.cashDeposit;
        inputs.figures = figures;
        // The greeting and the date are taken once, so every run lays out the same inputs even if
        // the clock passes a boundary meanwhile.
        inputs.greeting = DashboardFigures::greeting(QTime::currentTime());
        inputs.today = QDate::currentDate();
        // At least three runs, even with the default of 1, so that one slow run cannot set the
        // median; --runs 10 still gives ten.
        const double laidOut = medianMs(std::max(runs, 3), [&] {
            body.setInputs(inputs);
            // setInputs may only queue the layout. Sending the layout requests first and then
            // processing the remaining events brings that work inside the timed step.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        });
        // grab() renders the widget into a pixmap, so painting can be timed without a display. The
        // picture itself is discarded.
        const double painted = medianMs(std::max(runs, 3), [&] { (void)body.grab(); });
        std::printf("  %-34s %9.1f ms   (aim < 50 ms)\n", "body set and laid out", laidOut);
        std::printf("  %-34s %9.1f ms\n", "body painted (grab)", painted);
        std::printf("  figures: revenue %.2f, outstanding %.2f, expenses %.2f, pipeline %.2f, clients %d, "
                    "projects %d, unread %d\n",
                    figures.revenue, figures.outstanding, figures.expenses, figures.pipeline, figures.activeClients,
                    figures.activeProjects, figures.unreadCount);
        // Done after the last use of the settings, while the application and the session still
        // exist.
        disposeSettingsProvider();
    } catch (const std::exception &error) {
        // Rows printed before the failure stay on stdout. Exit code 1 marks a failed sign-in or
        // run, and 2 means the arguments gave no owner.
        std::fprintf(stderr, "dashboard_load_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
