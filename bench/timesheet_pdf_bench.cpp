// timesheet_pdf_bench: the company timesheet of 3,000 clock entries over 50 members, and a worker's
// one-page month of 22 entries, each built into a PDF offscreen and without a backend.
//
//   build/bin/timesheet_pdf_bench [--benchmark_filter=...]

#include "app/core/clock.h"
#include "app/rendering/timesheet_pdf_service.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace kestrel;

namespace {

const QTimeZone kJohannesburg("Africa/Johannesburg");
// A fixed generation time keeps the documents the same from run to run.
const QDateTime kGenerated(QDate(2025, 4, 1), QTime(8, 0), kJohannesburg);

// Needs at least one member, because the index is divided by that count.
QList<QJsonObject> entries(int count, int members)
{
    QList<QJsonObject> rows;
    rows.reserve(count);
    for (int index = 0; index < count; ++index) {
        // Day and member cycle at different lengths, 28 and 50 in the company run, so one member's
        // entries land on different days: member 0 gets the 1st, 23rd and 17th first. The pairs
        // repeat after 700 rows, and 3,000 rows give each member 60.
        const int day = 1 + index % 28;
        const int member = index % members;
        // Start and end are nine hours apart, matching duration_seconds. In Johannesburg, two
        // hours ahead of UTC, 06:07 to 15:07 becomes 08:07 to 17:07, so an entry stays on its own
        // date. The remainder by 60 keeps the minutes valid for larger member counts.
        rows.append({{"started_at", QStringLiteral("2025-03-%1T06:%2:00Z").arg(day, 2, 10, QLatin1Char('0')).arg(member % 60, 2, 10, QLatin1Char('0'))},
                     {"ended_at", QStringLiteral("2025-03-%1T15:%2:00Z").arg(day, 2, 10, QLatin1Char('0')).arg(member % 60, 2, 10, QLatin1Char('0'))},
                     {"duration_seconds", 9 * 3600},
                     {"start_lat", -26.2041 + member * 0.001},
                     {"start_lng", 28.0473},
                     {"end_lat", -26.2041},
                     {"end_lng", 28.0473 + member * 0.001},
                     {"member_id", QStringLiteral("member-%1").arg(member)},
                     {"team_members", QJsonObject{{"full_name", QStringLiteral("Member %1 Mokoena").arg(member)}}}});
    }
    return rows;
}

CompanySettings settings()
{
    CompanySettings result;
    result.companyName = QStringLiteral("Karoo Ridge Projects (Pty) Ltd");
    return result;
}

void CompanyTimesheet3000Entries50Members(benchmark::State &state)
{
    // Entries and settings are made once, outside the loop, so only the PDF is timed.
    const QList<QJsonObject> rows = entries(3000, 50);
    const CompanySettings company = settings();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray pdf = TimesheetPdfService::companyPdf(company, rows, 3, 2025, kGenerated);
        size = pdf.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["pdf_kB"] = double(size) / 1024.0;
}
BENCHMARK(CompanyTimesheet3000Entries50Members)->Unit(benchmark::kMillisecond);

void WorkerMonthOnePage(benchmark::State &state)
{
    // With one member, 22 entries fall on the 1st to the 22nd, one a day.
    const QList<QJsonObject> rows = entries(22, 1);
    const CompanySettings company = settings();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray pdf =
            TimesheetPdfService::workerPdf(company, rows, QStringLiteral("Field Worker"), 3, 2025, kGenerated);
        size = pdf.size();
        benchmark::DoNotOptimize(size);
    }
    // Size of the last document built, in units of 1024 bytes.
    state.counters["pdf_kB"] = double(size) / 1024.0;
}
BENCHMARK(WorkerMonthOnePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The zone is set before any benchmark runs, so the timesheets do not depend on the machine's
    // own zone.
    Clock::setLocalZone(kJohannesburg);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
