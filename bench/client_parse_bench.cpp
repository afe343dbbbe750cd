// client_parse_bench: what the backend client itself costs per data API request (building the
// query, encoding it, reading a 200-row answer with embedded items into JSON values), next to the
// HTTP round trip of the same request against a running stack when KESTREL_RUN_DIR names one.
//
//   KESTREL_RUN_DIR=.run bench/client_parse_bench [--benchmark_filter=...]
//
// With a stack, the fixture (bench_client_quotes with 200 rows of 3 items each) is created through
// psql as the superuser; without one, only the client-side benchmarks run.

#include "platform/supabase/supabase_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>
#include <qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kestrel::supabase;

namespace {

// These counts shape the synthetic answer and the database fixture, and kRows is also the query's
// limit and the expected row count. A fixture that already exists is not rebuilt, so after raising
// kRows an old one returns too few rows and the client round trip reports an error.
constexpr int kRows = 200;
constexpr int kItemsPerRow = 3;
const QString kCompanyId = QStringLiteral("6f1c2f0e-4c55-4e55-9a55-1d2b3c4d5e6f");

// Only describes the request. Callers finish it with httpCall() to get the encoded call or with
// execute() to send it, so the benchmarks measure the same query.
PostgrestFilterBuilder quoteListQuery(SupabaseClient &client)
{
    return client.from(QStringLiteral("bench_client_quotes"))
        .select(QStringLiteral("*, bench_client_quote_items(*)"))
        .eq(QStringLiteral("company_id"), kCompanyId)
        .order(QStringLiteral("created_at"), false)
        .limit(kRows);
}

// An answer shaped as the stack sends it for quoteListQuery.
QByteArray syntheticAnswer()
{
    // 200 rows of 3 items give 600 embedded objects, each with a fresh id so that the strings are
    // not all alike.
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i) {
        QJsonArray items;
        for (int j = 0; j < kItemsPerRow; ++j) {
            items.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {"description", QStringLiteral("Line %1 of quote %2").arg(j).arg(i)},
                                     {"quantity", 2.5},
                                     {"unit_price", 1234.56},
                                     {"vat_rate", 0.15},
                                     {"unit", "each"},
                                     {"sort_order", j}});
        }
        // The number is padded to five digits as in the SQL fixture: row 7 becomes Q-00007.
        rows.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                {"company_id", kCompanyId},
                                {"quote_number", QStringLiteral("Q-%1").arg(i, 5, 10, QLatin1Char('0'))},
                                {"client_name", "Acme Trading (Pty) Ltd"},
                                {"client_email", "accounts@acme.example"},
                                {"status", "draft"},
                                {"subtotal", 9876.54},
                                {"vat_amount", 1481.48},
                                {"total", 11358.02},
                                {"notes", QJsonValue::Null},
                                {"created_at", "2027-01-01T10:00:00.123456+00:00"},
                                {"bench_client_quote_items", items}});
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

struct Stack {
    QString url;
    QByteArray anonKey;
};

// Gives none when no run folder is named, its settings cannot be read or the fixture cannot be
// created; the caller then leaves out the round trips.
std::optional<Stack> runningStack()
{
    const QString runDir = qEnvironmentVariable("KESTREL_RUN_DIR");
    QFile file(runDir + QStringLiteral("/stack.env"));
    // The empty name is tested first, since the path would otherwise point to a stack.env in the
    // root folder.
    if (runDir.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, QString> env;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Splitting at the first equals sign keeps later ones in the value: `KEY="a=b"` gives a=b
        // once the quotes are removed. Lines without a sign, or with nothing before it, are
        // skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith('#'))
            env.insert(QString::fromUtf8(line.left(eq)).trimmed(),
                       QString::fromUtf8(line.mid(eq + 1)).trimmed().remove(QLatin1Char('"')).remove(QLatin1Char('\'')));
    }
    // The advisory lock is held until the transaction ends, so two benches starting together
    // cannot both create the tables; the second finds them and returns. Rows lie a minute apart,
    // which gives the sort distinct times. The item series runs from 0 to 2, three per row, hence
    // the count less one below. The grant lets the anon role read both tables.
    const QString sql = QStringLiteral(R"SQL(
do $fixture$
begin
  perform pg_advisory_xact_lock(4714);
  if to_regclass('public.bench_client_quotes') is not null then
    return;
  end if;
  create table public.bench_client_quotes (
    id uuid primary key default gen_random_uuid(), company_id uuid not null, quote_number text, client_name text,
    client_email text, status text, subtotal double precision, vat_amount double precision, total double precision,
    notes text, created_at timestamptz default now());
  create table public.bench_client_quote_items (
    id uuid primary key default gen_random_uuid(), quote_id uuid references public.bench_client_quotes (id),
    description text, quantity double precision, unit_price double precision, vat_rate double precision, unit text,
    sort_order int);
  insert into public.bench_client_quotes (company_id, quote_number, client_name, client_email, status, subtotal,
    vat_amount, total, created_at)
    select '%1', 'Q-' || lpad(g::text, 5, '0'), 'Acme Trading (Pty) Ltd', 'accounts@acme.example', 'draft',
           9876.54, 1481.48, 11358.02, now() - g * interval '1 minute'
      from generate_series(1, %2) g;
  insert into public.bench_client_quote_items (quote_id, description, quantity, unit_price, vat_rate, unit, sort_order)
    select q.id, 'Line ' || j, 2.5, 1234.56, 0.15, 'each', j from public.bench_client_quotes q, generate_series(0, %3) j;
  grant select on public.bench_client_quotes, public.bench_client_quote_items to anon;
end
$fixture$;)SQL")
                            .arg(kCompanyId)
                            .arg(kRows)
                            .arg(kItemsPerRow - 1);
    QProcess psql;
    // Starts from the inherited environment so that PATH and the rest survive, and names a
    // password file, which keeps the password off the command line.
    QProcessEnvironment processEnv = QProcessEnvironment::systemEnvironment();
    processEnv.insert(QStringLiteral("PGPASSFILE"), runDir + QStringLiteral("/secrets/pgpass_superuser"));
    psql.setProcessEnvironment(processEnv);
    const QString bundled = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    // -X keeps a personal psqlrc from affecting the run, and the host option receives a socket
    // folder instead of a network name.
    psql.start(QFile::exists(bundled) ? bundled : QStringLiteral("psql"),
               {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", env.value("KESTREL_PG_SOCKET_DIR"), "-p",
                env.value("KESTREL_PG_PORT"), "-U", "postgres", "-d", "kestrel", "-c", sql});
    // A program that could not start and one still running after 60 seconds both fail the first
    // test, so the exit code is read only after psql has finished.
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0) {
        qWarning("The bench fixture could not be created: %s", psql.readAllStandardError().constData());
        return std::nullopt;
    }
    return Stack{env.value("KESTREL_BACKEND_URL"), env.value("KESTREL_ANON_KEY").toUtf8()};
}

void BM_BuildAndEncode(benchmark::State &state)
{
    // The address is only a placeholder: httpCall() builds the request and nothing is sent.
    SupabaseClient client(QStringLiteral("http://127.0.0.1:1"), "key");
    for (auto _ : state) {
        HttpCall call = quoteListQuery(client).httpCall();
        benchmark::DoNotOptimize(call);
    }
}
BENCHMARK(BM_BuildAndEncode);

void BM_ParseAnswer(benchmark::State &state)
{
    HttpAnswer answer;
    answer.status = 200;
    // Built once outside the loop, so generating ids and writing JSON do not count towards the
    // parse time.
    answer.body = syntheticAnswer();
    answer.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    const PostgrestRequest request;
    for (auto _ : state) {
        PostgrestResponse response = PostgrestResponse::fromAnswer(answer, request);
        benchmark::DoNotOptimize(response);
    }
    // Iterations times the body size lets the library report throughput in bytes per second.
    state.SetBytesProcessed(state.iterations() * answer.body.size());
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_ParseAnswer);

// The round-trip benchmarks dereference this without a check; main fills it before registering
// them.
std::unique_ptr<SupabaseClient> g_stackClient;

// The same request's bytes through the gateway only: no building, no parsing.
void BM_RawRoundTrip(benchmark::State &state)
{
    // Encoded before the loop, so each iteration sends the same prepared call.
    const HttpCall call = quoteListQuery(*g_stackClient).httpCall();
    for (auto _ : state) {
        HttpAnswer answer = QCoro::waitFor(g_stackClient->gateway().send(call));
        // A quick error answer would otherwise pass for a fast round trip.
        if (answer.status != 200)
            state.SkipWithError("the stack did not answer 200");
        benchmark::DoNotOptimize(answer);
    }
}

// The whole client path: build, encode, send, read into JSON values.
void BM_ClientRoundTrip(benchmark::State &state)
{
    for (auto _ : state) {
        PostgrestResponse response = QCoro::waitFor(quoteListQuery(*g_stackClient).execute());
        // Checks the parsed rows, so an error or an incomplete answer is not reported as a valid
        // timing.
        if (response.rows().size() != kRows)
            state.SkipWithError("unexpected row count");
        benchmark::DoNotOptimize(response);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Waiting on a coroutine runs a Qt event loop, so the application object must exist before any
    // round trip starts.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // These two are registered at run time, unlike the macro-registered ones above, because they
    // need a stack. Registration must come before the run call, which selects from what is
    // registered by then.
    if (const std::optional<Stack> stack = runningStack()) {
        g_stackClient = std::make_unique<SupabaseClient>(stack->url, stack->anonKey);
        benchmark::RegisterBenchmark("BM_RawRoundTrip", BM_RawRoundTrip)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_ClientRoundTrip", BM_ClientRoundTrip)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the client while the application object still exists; left to static destruction,
    // it would outlive it.
    g_stackClient.reset();
    return 0;
}
