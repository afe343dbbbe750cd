// client_list_bench: the client list of a large company. First CrmService::search (the request,
// the rows and the Client records) beside the raw HTTP fetch of the same request; then the client
// list screen, real widgets offscreen at the desktop size, re-rendered after each keystroke's
// answer and on each status chip change (the model reset and a repaint of the visible list).
//
//   client_list_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_client_list.sh starts a private stack, creates the owner and the clients, and runs it.
// Every step runs N times (default 15) and the median is printed.

#include "app/core/supabase_service.h"
#include "bench/bench_owner.h"
#include "app/customers/clients/clients_screen.h"
#include "app/customers/clients/crm_service.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::medianMs;
using kestrel::test::runTask;

namespace {

// 16 ms is one frame at 60 Hz: a re-render within it does not hold up the next keystroke.
constexpr double kFrameMs = 16.0;

// The request search sends, built the same way.
supabase::HttpCall searchCall(supabase::SupabaseClient &client, const QString &companyId, const QString &text)
{
    return client.from(QStringLiteral("clients"))
        .select()
        .eq(QStringLiteral("company_id"), companyId)
        .or_(CrmService::searchFilter(text))
        .order(QStringLiteral("name"), false, false)
        .httpCall();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(args, "client_list_bench", 15);
    if (!owner)
        return 2;
    const int runs = owner->runs;
    AppTheme::apply(ThemePreset::all().front());

    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "client_list_bench");
        if (!companyId)
            return 1;
        supabase::SupabaseClient &client = SupabaseService::client();

        // What the owner types: every prefix is one keystroke and one search.
        const QString typed = QStringLiteral("client 12");
        QStringList prefixes;
        for (qsizetype length = 1; length <= typed.size(); ++length)
            prefixes.append(typed.left(length));

        std::printf("client_list_bench: median of %d runs\n\n", runs);
        std::printf("%-14s %8s %14s %16s %12s\n", "search text", "rows", "raw fetch ms", "search() ms", "added ms");
        QHash<QString, QList<Client>> answers;
        for (const QString &text : prefixes) {
            const supabase::HttpCall call = searchCall(client, *companyId, text);
            qsizetype bytes = 0;
            const double raw = medianMs(runs, [&] { bytes = runTask(client.gateway().send(call), kLimit).body.size(); });
            const double search = medianMs(runs, [&] { answers[text] = runTask(CrmService::search(text), kLimit); });
            std::printf("%-14s %8lld %14.2f %16.2f %12.2f   (%.1f MB)\n", qPrintable(QLatin1Char('"') + text + QLatin1Char('"')),
                        qlonglong(answers[text].size()), raw, search, search - raw, double(bytes) / 1e6);
        }
        answers[QString()] = runTask(CrmService::getAll(), kLimit);

        // The screen answers each text from the rows fetched above, so only the re-render is timed.
        ClientsScreen screen([&answers](QString text) -> QCoro::Task<QList<Client>> { co_return answers.value(text); },
                             nullptr);
        screen.resize(1100, 800);
        screen.show();
        QApplication::processEvents();
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("clientSearch"));
        auto *list = screen.findChild<QListView *>(QStringLiteral("clientList"));
        if (!search || !list) {
            std::fprintf(stderr, "client_list_bench: the screen has no search field or list\n");
            return 1;
        }
        // The list alone: the model reset and the visible rows painted. The whole window also
        // paints the search field and the chips that the same change marks dirty.
        auto repaintList = [list] { list->viewport()->repaint(); };
        auto repaintWindow = [list] {
            list->viewport()->repaint();
            QApplication::processEvents();
        };
        auto settle = [] { QApplication::processEvents(); };

        std::printf("\n%-34s %8s %12s %12s\n", "client list screen (median ms)", "rows", "list", "window");
        // Each keystroke starts from the answer to the text before it, as when typing.
        for (qsizetype at = 0; at < prefixes.size(); ++at) {
            const QString &text = prefixes.at(at);
            const QString before = at == 0 ? QString() : prefixes.at(at - 1);
            auto back = [&] {
                search->setText(before);
                repaintWindow();
            };
            const double ms = medianMs(
                runs,
                [&] {
                    search->setText(text);
                    repaintList();
                },
                back);
            const double windowMs = medianMs(
                runs,
                [&] {
                    search->setText(text);
                    repaintWindow();
                },
                back);
            settle();
            std::printf("keystroke answer %-17s %8d %12.2f %12.2f  %s\n", qPrintable(QLatin1Char('"') + text + QLatin1Char('"')),
                        list->model()->rowCount(), ms, windowMs, ms <= kFrameMs ? "" : "ABOVE 16 ms");
        }
        search->clear();
        repaintWindow();
        for (const QString &status : ClientsScreen::kStatusFilters) {
            auto *chip = screen.findChild<QPushButton *>(QStringLiteral("chip_") + status);
            if (!chip)
                continue;
            // Each press comes from another chip, so the list really changes.
            auto *other = screen.findChild<QPushButton *>(
                QStringLiteral("chip_") + (status == QLatin1String("all") ? QStringLiteral("active") : QStringLiteral("all")));
            auto back = [&] {
                other->click();
                repaintWindow();
            };
            const double ms = medianMs(
                runs,
                [&] {
                    chip->click();
                    repaintList();
                },
                back);
            const double windowMs = medianMs(
                runs,
                [&] {
                    chip->click();
                    repaintWindow();
                },
                back);
            settle();
            std::printf("chip %-29s %8d %12.2f %12.2f  %s\n", qPrintable(status), list->model()->rowCount(), ms,
                        windowMs, ms <= kFrameMs ? "" : "ABOVE 16 ms");
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "client_list_bench: %s\n", error.what());
        SupabaseService::resetForTesting();
        return 1;
    }
    SupabaseService::resetForTesting();
    return 0;
}
