// statement_layout_bench: the monthly statement laid out from 500 rows (250 invoices, 150 quotes,
// 100 expenses) into a PDF, beside QPdfWriter writing one empty page, offscreen and without a
// backend.
//
//   build/bench/statement_layout_bench [--benchmark_filter=...]

#include "app/rendering/statement_layout.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace kestrel;

namespace {

// The rows are computed from their index, so each run lays out the same statement. Invoice and
// quote timestamps and expense dates all fall in December 2024, the month the benchmark asks for.
StatementData fiveHundredRows()
{
    QList<QJsonObject> invoices;
    // Every third invoice, from index 0, is paid in full, which makes 84 paid and 166 sent. Index
    // 4 gives INV-2024-0004, sent, with a total of 1004 and nothing paid.
    for (int index = 0; index < 250; ++index)
        invoices.append({{"invoice_number", QStringLiteral("INV-2024-%1").arg(index, 4, 10, QLatin1Char('0'))},
                         {"client_name", QStringLiteral("Client number %1 (Pty) Ltd").arg(index)},
                         {"status", index % 3 ? "sent" : "paid"},
                         {"total", 1000.0 + index},
                         {"amount_paid", index % 3 ? 0.0 : 1000.0 + index},
                         {"created_at", "2024-12-05T10:00:00+02:00"}});
    QList<QJsonObject> quotes;
    for (int index = 0; index < 150; ++index)
        quotes.append({{"quote_number", QStringLiteral("QUO-2024-%1").arg(index, 4, 10, QLatin1Char('0'))},
                       {"client_name", QStringLiteral("Prospect %1").arg(index)},
                       {"status", "sent"},
                       {"total", 2500.0 + index},
                       {"created_at", "2024-12-06T10:00:00+02:00"}});
    QList<Expense> expenses;
    for (int index = 0; index < 100; ++index) {
        Expense expense;
        expense.description = QStringLiteral("Fuel and tolls for site visit %1").arg(index);
        expense.category = QStringLiteral("travel");
        expense.amount = 115.0 + index;
        // Even rows are claimable, and the VAT amount is derived from that flag, so the two fields
        // agree.
        expense.vatClaimable = index % 2 == 0;
        expense.vatAmount = Expense::vatFor(expense.amount, expense.vatClaimable);
        // The remainder keeps the day between 1 and 28: index 27 gives the 28th and index 28
        // starts again at the 1st.
        expense.date = QDateTime(QDate(2024, 12, 1 + index % 28), QTime(0, 0), QTimeZone("Africa/Johannesburg"));
        expenses.append(expense);
    }
    return StatementData::fromRows(invoices, quotes, expenses);
}

// The floor for the other figure: what the PDF writer costs with nothing drawn.
void EmptyPdfPage(benchmark::State &state)
{
    for (auto _ : state) {
        // A new buffer in each pass, so every document is written from empty.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // Ending the painter completes the PDF, so it has to come before the size is read.
        painter.end();
        benchmark::DoNotOptimize(buffer.data().size());
    }
}
BENCHMARK(EmptyPdfPage)->Unit(benchmark::kMillisecond);

void MonthlyStatement500Rows(benchmark::State &state)
{
    // Rows and settings are built before the loop and stay out of the measured time.
    const StatementData data = fiveHundredRows();
    CompanySettings settings;
    settings.companyName = QStringLiteral("Karoo Ridge Projects (Pty) Ltd");
    qsizetype size = 0;
    for (auto _ : state) {
        // The statement date is fixed too, so the output does not depend on the day the benchmark
        // runs.
        const QByteArray pdf = StatementLayout::monthlyStatement(data, 2024, 12, settings, QDate(2025, 1, 2));
        size = pdf.size();
        benchmark::DoNotOptimize(size);
    }
    // Reports the last PDF's size in units of 1024 bytes; 51200 bytes show as 50.
    state.counters["pdf_kB"] = double(size) / 1024.0;
}
BENCHMARK(MonthlyStatement500Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plug-in while the application object is constructed, so this has to
    // be set first. The object itself must exist before the benchmarks paint text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
