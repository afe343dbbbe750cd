// doc_list_bench: the quote and invoice month lists over 10,000 documents of the shown month — a
// chip press, a month step and a day pick, each with the month bar, chip counts, calendar dots and
// the rows on screen painted again — at the desktop size, offscreen, without a backend.
//
//   doc_list_bench [--benchmark_filter=...]

#include "app/core/clock.h"
#include "app/sales/doc_list_model.h"
#include "app/sales/doc_list_screen.h"
#include "app/sales/invoices/invoice_summary.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"

#include <QApplication>
#include <QJsonObject>
#include <QListView>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace kestrel;

namespace {

// Both row builders make this many rows, and all of them fall in kMonth. A step to a neighbouring
// month therefore shows an empty list, and the step back shows the full load.
constexpr int kDocuments = 10000;
const QDate kMonth(2026, 3, 1);

// Spreads the documents over all 31 days and over working hours by index alone, so every run gets
// the same data. For i = 45 the day offset is 14, the hour 8 + 5 and the minute 45, giving
// 2026-03-15T13:45:00Z.
QString createdAt(int i)
{
    return QDateTime(kMonth.addDays(i % 31), QTime(8 + i % 10, i % 60), Qt::UTC).toString(Qt::ISODate);
}

QList<DocListRow> quoteRows()
{
    // Five statuses in turn give 2,000 quotes each. Five and 31 share no factor, so every day of
    // the month meets every status.
    static const QStringList statuses{QStringLiteral("draft"), QStringLiteral("sent"), QStringLiteral("accepted"),
                                      QStringLiteral("declined"), QStringLiteral("invoiced")};
    QList<DocListRow> rows;
    rows.reserve(kDocuments);
    for (int i = 0; i < kDocuments; ++i)
        rows.append(QuoteListRules::rowOf(QString::number(i), QStringLiteral("QT-2026-%1").arg(i, 5, 10, QLatin1Char('0')),
                                          QStringLiteral("Client %1").arg(i), statuses[i % statuses.size()],
                                          QDateTime::fromString(createdAt(i), Qt::ISODate)));
    return rows;
}

QList<DocListRow> invoiceRows()
{
    QList<DocListRow> rows;
    rows.reserve(kDocuments);
    for (int i = 0; i < kDocuments; ++i) {
        const double total = 1000 + i;
        // The rows start as JSON and pass through InvoiceSummary::fromRow before the list's own
        // rowOf, so the field names here must stay the ones fromRow reads.
        const QJsonObject row{{"id", QString::number(i)},
                              {"invoice_number", QStringLiteral("INV-2026-%1").arg(i, 5, 10, QLatin1Char('0'))},
                              {"client_name", QStringLiteral("Client %1").arg(i)},
                              {"status", i % 7 == 0 ? "cancelled" : "sent"},
                              {"total", total},
                              {"amount_paid", i % 3 == 0 ? total * 0.3 : (i % 3 == 1 ? total : 0.0)},
                              {"payment_method", "eft"},
                              {"deposit_percent", 30},
                              {"deposit_mode", "percent"},
                              {"created_at", createdAt(i)}};
        rows.append(InvoiceListRules::rowOf(InvoiceSummary::fromRow(row)));
    }
    return rows;
}

// The real month list with its rows handed in, in place of the backend's.
class BenchList : public DocListScreen {
public:
    BenchList(QList<DocListRow> rows, QStringList filters)
        : DocListScreen(setup(std::move(filters)))
        , m_rows(std::move(rows))
    {
    }

protected:
    // The const view makes this a copy, so m_rows still holds its rows if the screen fetches
    // again.
    QCoro::Task<QList<DocListRow>> fetchRows() override { co_return std::as_const(m_rows); }
    void activateRow(const DocListRow &, const QPoint &) override {}
    void fillMenu(QMenu *, const DocListRow &) override {}
    void confirmDelete(const DocListRow &) override {}

private:
    static DocListSetup setup(QStringList filters)
    {
        DocListSetup s;
        s.title = QStringLiteral("Documents");
        s.filters = std::move(filters);
        // The count is part of the text, for example "sent2000".
        s.chipLabel = [](const QString &status, int count) { return status + QString::number(count); };
        s.rowButtons = true;
        return s;
    }

    QList<DocListRow> m_rows;
};

std::unique_ptr<BenchList> shownList(QList<DocListRow> rows, const QStringList &filters)
{
    // The clock is pinned to noon on 15 March 2026 before the screen is built, so that "today"
    // lies in the month that holds the rows, whatever day the bench runs.
    Clock::setNow([] { return QDateTime(kMonth.addDays(14), QTime(12, 0)); });
    auto list = std::make_unique<BenchList>(std::move(rows), filters);
    list->resize(1440, 920);
    list->show();
    // The wait runs the event loop, which the load needs to finish. Timing a list that is still
    // loading would mean nothing, so a timeout aborts the whole run.
    if (!QTest::qWaitFor([&] { return !list->isLoading(); }))
        qFatal("the list never loaded");
    list->setCalendarShown(true);
    // Pending layout and paint work is handled here, so the first timed step doesn't pay for it.
    QApplication::processEvents();
    return list;
}

void repaint(BenchList &list)
{
    // repaint() paints at once, where update() would only queue a paint. The event pass then
    // handles what the change itself had posted.
    list.repaint();
    QApplication::processEvents();
}

template <typename Change>
void run(benchmark::State &state, BenchList &list, Change change)
{
    // The step restarts at 0 whenever the library calls the benchmark again with another iteration
    // count. Each such call also builds a new list, outside the timed loop.
    int step = 0;
    for (auto _ : state) {
        change(step++);
        repaint(list);
    }
    state.counters["rows_in_month"] = list.model()->filter().count(list.model()->rows(), QStringLiteral("all"));
}

void BM_QuoteChip(benchmark::State &state)
{
    auto list = shownList(quoteRows(), QuoteListRules::kFilters);
    // The chips are taken in order and wrap after index 5, so kFilters must hold at least six
    // keys.
    run(state, *list, [&](int step) { list->setStatusFilter(QuoteListRules::kFilters[step % 6]); });
}
void BM_QuoteMonth(benchmark::State &state)
{
    auto list = shownList(quoteRows(), QuoteListRules::kFilters);
    // Step 0 goes to empty April and step 1 back to March, so the reported time averages an empty
    // month and a full one.
    run(state, *list, [&](int step) { list->setMonth(step % 2 ? kMonth : kMonth.addMonths(1)); });
}
void BM_QuoteDay(benchmark::State &state)
{
    auto list = shownList(quoteRows(), QuoteListRules::kFilters);
    // Every third step clears the day and shows the whole month again: steps 0 to 4 give none, 2,
    // 3, none, 5. Days stay within 1 to 28, which exist in any month.
    run(state, *list, [&](int step) { list->setDay(step % 3 ? std::optional<int>(1 + step % 28) : std::nullopt); });
}
void BM_InvoiceChip(benchmark::State &state)
{
    auto list = shownList(invoiceRows(), InvoiceListRules::kFilters);
    run(state, *list, [&](int step) { list->setStatusFilter(InvoiceListRules::kFilters[step % 7]); });
}
void BM_InvoiceMonth(benchmark::State &state)
{
    auto list = shownList(invoiceRows(), InvoiceListRules::kFilters);
    run(state, *list, [&](int step) { list->setMonth(step % 2 ? kMonth : kMonth.addMonths(-1)); });
}
void BM_InvoiceDay(benchmark::State &state)
{
    auto list = shownList(invoiceRows(), InvoiceListRules::kFilters);
    run(state, *list, [&](int step) { list->setDay(step % 3 ? std::optional<int>(1 + step % 28) : std::nullopt); });
}
BENCHMARK(BM_QuoteChip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuoteMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuoteDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceChip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceDay)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when QApplication is constructed, so this must come first. A value
    // already set is kept, which lets the bench run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(ThemePreset::all().front());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
