// data_export_csv_bench: the all-data CSV export of a large company (DataExportService::
// exportAllBusinessData: the thirteen reads, the interactions, the sections, the share file) next to
// the raw fetch of the same requests (bytes only, started together, through the same HttpGateway).
//
//   data_export_csv_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_data_export_csv.sh starts a private stack, creates the owner and the rows, and runs it.
// Each step runs N times (default 3); the fastest is printed, with the growth of the peak resident size.

#include "app/back_office/data_export/data_export_service.h"
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "bench/bench_owner.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::measure;
using kestrel::bench::Measure;
using kestrel::test::runTask;

namespace {

// Starts every request before awaiting the first, then returns the sum of the body sizes. The
// calls are taken by value, so the coroutine keeps its own list while suspended; the client is
// only referred to and must outlive the task.
QCoro::Task<qsizetype> fetchAll(supabase::SupabaseClient &client, QList<supabase::HttpCall> calls)
{
    std::vector<QCoro::Task<supabase::HttpAnswer>> answers;
    answers.reserve(calls.size());
    // A QCoro task begins running when it is created, so this loop puts the requests under way
    // without waiting for any answer.
    for (const supabase::HttpCall &call : calls)
        answers.push_back(client.gateway().send(call));
    qsizetype bytes = 0;
    // Awaiting in list order does not run the requests in turn, since all have been started. An
    // answer that arrives early simply waits for its place, and bodies of 300, 500 and 200 bytes
    // give 1000.
    for (auto &answer : answers)
        bytes += (co_await std::move(answer)).body.size();
    co_return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(app.arguments(), "data_export_csv_bench", 3);
    if (!owner)
        return 2;
    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "data_export_csv_bench");
        if (!companyId)
            return 1;
        supabase::SupabaseClient &client = SupabaseService::client();
        const QString company = QStringLiteral("company_id");
        // Builds a request without sending it. Every list is limited to the signed-in company, and
        // the columns may embed child rows, as with the items of quotes and invoices.
        const auto listCall = [&](const QString &table, const QString &columns, const QString &orderBy) {
            return client.from(table).select(columns).eq(company, *companyId).order(orderBy, false, false).httpCall();
        };
        // The first two ask for at most one row: the company is matched by its own id, its
        // settings by company_id. The other eleven are lists.
        QList<supabase::HttpCall> calls = {
            client.from(QStringLiteral("companies")).select().eq(QStringLiteral("id"), *companyId).maybeSingle().httpCall(),
            client.from(QStringLiteral("app_settings")).select().eq(company, *companyId).maybeSingle().httpCall(),
            listCall(QStringLiteral("deals"), QStringLiteral("*"), QStringLiteral("created_at")),
            listCall(QStringLiteral("products"), QStringLiteral("*"), QStringLiteral("name")),
            listCall(QStringLiteral("quotes"), QStringLiteral("*,quote_items(*)"), QStringLiteral("created_at")),
            listCall(QStringLiteral("invoices"), QStringLiteral("*,invoice_items(*)"), QStringLiteral("created_at")),
            listCall(QStringLiteral("expenses"), QStringLiteral("*"), QStringLiteral("date")),
            listCall(QStringLiteral("projects"), QStringLiteral("*,tasks(*)"), QStringLiteral("created_at")),
            listCall(QStringLiteral("shareholders"), QStringLiteral("*"), QStringLiteral("full_name")),
            listCall(QStringLiteral("documents"), QStringLiteral("*"), QStringLiteral("uploaded_at")),
            listCall(QStringLiteral("tickets"), QStringLiteral("*"), QStringLiteral("created_at")),
            listCall(QStringLiteral("team_members"), QStringLiteral("*"), QStringLiteral("created_at")),
            listCall(QStringLiteral("clients"), QStringLiteral("*"), QStringLiteral("name")),
        };
        // The interactions are requested by client, so the ids must be known first. This lookup
        // runs before the timing and is not counted in the raw figure.
        const QJsonArray clients =
            runTask(client.from(QStringLiteral("clients")).select(QStringLiteral("id")).eq(company, *companyId).execute(), kLimit)
                .rows();
        // Adds one request per client: 200 clients make 13 + 200 = 213 calls, and a company
        // without clients keeps the 13.
        for (const QJsonValue &row : clients) {
            calls.append(client.from(QStringLiteral("client_interactions"))
                             .select()
                             .eq(QStringLiteral("client_id"), row.toObject().value(QStringLiteral("id")).toString())
                             .order(QStringLiteral("date"), false, false)
                             .httpCall());
        }

        qsizetype fetchedBytes = 0;
        // fetchAll receives a copy of the list, so each run sends the same requests. fetchedBytes
        // is the total of the last run.
        const Measure raw = measure(owner->runs, [&] { fetchedBytes = runTask(fetchAll(client, calls), kLimit); });

        qint64 fileBytes = 0;
        // Stands in for the share sheet, so the export can finish with nobody to answer it. It has
        // to be set before the export is timed. The size is read here because the request carries
        // the file's path; fileBytes is captured by reference and keeps the last run's value.
        FileShareService::setShareSheet([&](ShareRequest request) -> QCoro::Task<> {
            fileBytes = QFileInfo(request.filePath).size();
            co_return;
        });
        // Times the whole export up to the return of the handler above, with the service making
        // its own requests instead of reusing the answers of the raw fetch.
        const Measure csv = measure(owner->runs, [&] { runTask(DataExportService::exportAllBusinessData(), kLimit); });

        std::printf("data_export_csv_bench: %lld requests, best of %d runs\n", qlonglong(calls.size()), owner->runs);
        // The two sizes use different units: peak growth goes from KB to MB by 1024, so 5120
        // prints as 5.0, while fetched bytes are divided by a million, so 3,500,000 prints as 3.5.
        std::printf("%-40s %9.1f ms   peak +%7.1f MB   %.1f MB fetched\n", "raw fetch, the same requests", raw.bestMs,
                    double(raw.peakGrowthKb) / 1024.0, double(fetchedBytes) / 1e6);
        std::printf("%-40s %9.1f ms   peak +%7.1f MB   %.1f MB file\n", "exportAllBusinessData", csv.bestMs,
                    double(csv.peakGrowthKb) / 1024.0, double(fileBytes) / 1e6);
        // Compares the fastest run of each side: 900 ms against 500 ms gives 1.80x, within the
        // aim. Exactly 2 still passes.
        const double ratio = csv.bestMs / raw.bestMs;
        std::printf("\nexport / raw fetch = %.2fx: %s\n", ratio, ratio <= 2.0 ? "within the aim (2x)" : "ABOVE the aim (2x)");
    } catch (const std::exception &error) {
        // Any exception from sign-in, a request or the export ends the bench with code 1, so the
        // calling script can tell it from a finished run.
        std::fprintf(stderr, "data_export_csv_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
