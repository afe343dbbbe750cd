// deals_pipeline_bench: the deal pipeline of a busy company. First DealsService::groupedByStage (the
// request, the rows, the Deal records and the six columns) beside the raw HTTP fetch of the same
// request; then the pipeline screen offscreen: the loaded columns to the first painted frame, and
// scrolling frames, as a board at 1440×920 and as sections at 860×700.
//
//   deals_pipeline_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_deals_pipeline.sh starts a private stack, creates the owner and the deals, and runs it.
// Every step runs N times (default 15) and the median is printed.

#include "app/core/supabase_service.h"
#include "app/customers/deals/deals_screen.h"
#include "app/customers/deals/deals_service.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"
#include "bench/bench_owner.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::medianMs;
using kestrel::test::runTask;

namespace {

// One frame at 60 Hz; the first frame after a load is allowed a little more.
constexpr double kFrameMs = 16.0;
constexpr double kFirstFrameMs = 50.0;

const char *verdict(double ms, double limit)
{
    return ms <= limit ? "" : "ABOVE TARGET";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(app.arguments(), "deals_pipeline_bench", 15);
    if (!owner)
        return 2;
    const int runs = owner->runs;
    AppTheme::apply(ThemePreset::all().front());

    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "deals_pipeline_bench");
        if (!companyId)
            return 1;
        supabase::SupabaseClient &client = SupabaseService::client();
        const supabase::HttpCall call = client.from(QStringLiteral("deals"))
                                            .select()
                                            .eq(QStringLiteral("company_id"), *companyId)
                                            .order(QStringLiteral("created_at"), false)
                                            .httpCall();
        qsizetype bytes = 0;
        const double raw = medianMs(runs, [&] { bytes = runTask(client.gateway().send(call), kLimit).body.size(); });
        QList<DealStageGroup> groups;
        const double grouped = medianMs(runs, [&] { groups = runTask(DealsService::groupedByStage(), kLimit); });
        int deals = 0;
        for (const DealStageGroup &group : std::as_const(groups))
            deals += int(group.deals.size());
        std::printf("deals_pipeline_bench: median of %d runs, %d deals\n\n", runs, deals);
        std::printf("%-44s %10.2f ms  (%.1f MB)\n", "raw fetch of the rows", raw, double(bytes) / 1e6);
        std::printf("%-44s %10.2f ms  (+%.2f ms)\n", "DealsService::groupedByStage", grouped, grouped - raw);

        // The screen is given the loaded columns, so only what it does with them is timed.
        bool full = false;
        DealsScreen::Operations operations;
        operations.load = [&groups, &full]() -> QCoro::Task<QList<DealStageGroup>> {
            co_return full ? groups : QList<DealStageGroup>();
        };
        operations.moveStage = [](QString, QString) -> QCoro::Task<> { co_return; };
        operations.remove = [](QString) -> QCoro::Task<> { co_return; };
        operations.convert = [](QString, DealsScreen::Conversion) -> QCoro::Task<QString> { co_return QString(); };
        DealsScreen screen(operations, nullptr);

        const struct {
            const char *name;
            QSize size;
        } windows[] = {{"board 1440x920", {1440, 920}}, {"sections 860x700", {860, 700}}};
        std::printf("\n%-40s %10s %10s %12s\n", "pipeline screen (median ms)", "first", "scroll", "whole window");
        for (const auto &window : windows) {
            screen.resize(window.size);
            screen.show();
            QApplication::processEvents();
            const double first = medianMs(
                runs,
                [&] {
                    full = true;
                    runTask(screen.load(), kLimit);
                    screen.repaint();
                },
                [&] {
                    full = false;
                    runTask(screen.load(), kLimit);
                    QApplication::processEvents();
                });
            full = true;
            runTask(screen.load(), kLimit);
            QApplication::processEvents();

            // A frame of scrolling: the column under the wheel moves by a notch and its list
            // paints again, all of it (Qt itself would blit and paint only the uncovered strip);
            // the next frame scrolls the next column. As sections, the page moves.
            int turn = 0;
            std::function<void()> scrollFrame;
            std::function<void()> windowFrame;
            const auto notch = [](QScrollBar *bar) {
                bar->setValue(bar->value() + 120 >= bar->maximum() ? 0 : bar->value() + 120);
            };
            if (screen.isBoard()) {
                scrollFrame = [&] {
                    QListView *list = screen.list(DealStages::all().at(turn++ % 6));
                    notch(list->verticalScrollBar());
                    list->viewport()->repaint();
                };
                // The worst case: every column moved and the whole window painted.
                windowFrame = [&] {
                    for (DealStage stage : DealStages::all())
                        notch(screen.list(stage)->verticalScrollBar());
                    screen.repaint();
                };
            } else {
                auto *page = screen.findChild<QScrollArea *>(QStringLiteral("dealSections"));
                scrollFrame = [page, notch] {
                    notch(page->verticalScrollBar());
                    page->viewport()->repaint();
                };
                windowFrame = [&screen, page, notch] {
                    notch(page->verticalScrollBar());
                    screen.repaint();
                };
            }
            const double scroll = medianMs(runs * 6, scrollFrame);
            const double whole = medianMs(runs * 6, windowFrame);
            std::printf("%-40s %10.2f %10.2f %12.2f  %s %s\n", window.name, first, scroll, whole,
                        verdict(first, kFirstFrameMs), verdict(scroll, kFrameMs));
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "deals_pipeline_bench: %s\n", error.what());
        SupabaseService::resetForTesting();
        return 1;
    }
    SupabaseService::resetForTesting();
    return 0;
}
