// tax_figures_bench: the SARS page's figures and the tax calculator's result over a loaded year of
// 10,000 invoice rows, 5,000 expenses and 2,000 deposit notices (half with a JSON text payload),
// without a backend. Both must fit in one 16 ms frame once the rows are in memory.
//
//   tax_figures_bench [--benchmark_filter=...]

#include "app/back_office/sars/tax_figures.h"
#include "app/core/clock.h"
#include "app/settings/company_settings.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace kestrel;

namespace {

constexpr int kInvoices = 10000;
constexpr int kExpenses = 5000;
constexpr int kDeposits = 2000;

const QTimeZone kJohannesburg("Africa/Johannesburg");

// The window is taken as of noon on 15 June 2025, not the real date, so the same rows fall inside
// it on each run.
FinancialYearWindow benchWindow()
{
    return FinancialYearWindow::current(CompanySettings(), QDateTime(QDate(2025, 6, 15), QTime(12, 0), kJohannesburg));
}

const TaxSources &sources()
{
    // Built on the first call and kept for the process, so both benchmarks read the same rows.
    // They call this before their loops, which keeps the building out of the timings.
    static const TaxSources loaded = [] {
        TaxSources s;
        const QStringList statuses{QStringLiteral("paid"), QStringLiteral("partly_paid"), QStringLiteral("sent"),
                                   QStringLiteral("overdue"), QStringLiteral("cancelled")};
        const QDateTime first(QDate(2024, 9, 1), QTime(9, 0), kJohannesburg);
        for (int i = 0; i < kInvoices; ++i) {
            // Totals start at 1150 so that the first invoice splits evenly: 1150 / 1.15 gives a
            // subtotal of 1000.
            const double total = 1150 + i;
            // Steps of 2600 seconds spread the 10,000 invoices over about 301 days, from 1
            // September 2024 to late June 2025. The amount paid follows the order of the status
            // list: remainder 0 is paid in full, 1 is half paid, the rest nothing. Invoice 6 is
            // partly paid, 578 of 1156. Reordering the statuses means changing that expression
            // too.
            s.invoices.append(QJsonObject{
                {"created_at", first.addSecs(qint64(i) * 2600).toUTC().toString(Qt::ISODateWithMs)},
                {"status", statuses[i % statuses.size()]},
                {"total", total},
                {"subtotal", total / 1.15},
                {"amount_paid", i % 5 == 1 ? total / 2 : (i % 5 == 0 ? total : 0.0)},
            });
        }
        for (int i = 0; i < kExpenses; ++i) {
            Expense e;
            e.amount = 100 + i;
            e.vatClaimable = i % 2 == 0;
            e.vatAmount = Expense::vatFor(e.amount, e.vatClaimable);
            // Cycles through 500 days, ten expenses on each, ending on 13 January 2026, so the
            // dates run well past the bench's own "now".
            e.date = QDateTime(QDate(2024, 9, 1).addDays(i % 500), QTime(0, 0), kJohannesburg);
            s.expenses.append(e);
        }
        for (int i = 0; i < kDeposits; ++i) {
            // Every third notice is left out of tax. Notice 3 has amount 503, is excluded and
            // carries its payload as an object.
            const QJsonObject payload{{"amount", 500 + i}, {"include_in_tax", i % 3 != 0}};
            // Even rows hold the payload as JSON text and odd rows as an object, so the figures
            // are computed over both forms.
            const QJsonValue value = i % 2 == 0
                                         ? QJsonValue(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)))
                                         : QJsonValue(payload);
            s.deposits.append(QJsonObject{
                {"created_at", first.addSecs(qint64(i) * 13000).toUTC().toString(Qt::ISODate)},
                {"payload", value},
            });
        }
        return s;
    }();
    return loaded;
}

void BM_SarsFigures(benchmark::State &state)
{
    // Set in each benchmark, because a filter may run either one alone and the stock main below
    // does no setup.
    Clock::setLocalZone(kJohannesburg);
    const FinancialYearWindow window = benchWindow();
    const TaxSources &rows = sources();
    for (auto _ : state)
        benchmark::DoNotOptimize(TaxFigures::sarsFigures(window, rows));
    state.SetLabel("10k invoices, 5k expenses, 2k deposits");
}
BENCHMARK(BM_SarsFigures)->Unit(benchmark::kMillisecond);

void BM_TaxCalculatorResult(benchmark::State &state)
{
    Clock::setLocalZone(kJohannesburg);
    const FinancialYearWindow window = benchWindow();
    const TaxSources &rows = sources();
    for (auto _ : state)
        benchmark::DoNotOptimize(TaxFigures::taxResult(window, rows));
    state.SetLabel("10k invoices, 5k expenses, 2k deposits");
}
BENCHMARK(BM_TaxCalculatorResult)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
