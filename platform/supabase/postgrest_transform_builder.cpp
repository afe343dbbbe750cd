/*
 * Holds the non-template part of the builders: steps that edit a request's ordering, paging and
 * result form in place, and the coroutines that send it. Most steps replace what an earlier call
 * set, while order() extends it. Sending converts the request, awaits the gateway and leaves the
 * reading of the answer to PostgrestResponse.
 */
#include "platform/supabase/postgrest_transform_builder.h"

#include "platform/supabase/query_encoding.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrel::supabase::transform {

namespace {

// Below this an answer is parsed where it arrives: handing it over costs more than it saves.
constexpr qsizetype kParseOnPoolBytes = 256 * 1024;

QString keyFor(const QString &referencedTable, const QString &key)
{
    return referencedTable.isEmpty() ? key : referencedTable + QLatin1Char('.') + key;
}

} // namespace

void select(PostgrestRequest &request, const QString &columns)
{
    request.params.set(QStringLiteral("select"), encoding::cleanColumns(columns));
    // A write returns no rows by default; this token asks the server to send the affected ones
    // back.
    request.prefer.append("return=representation");
}

void order(PostgrestRequest &request, const QString &column, bool ascending, std::optional<bool> nullsFirst,
           const QString &referencedTable)
{
    const QString key = keyFor(referencedTable, QStringLiteral("order"));
    QString term = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    // Unset is a third state that sends nothing and leaves PostgreSQL's default: nulls last when
    // ascending, first when descending.
    if (nullsFirst)
        term += *nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast");
    const std::optional<QString> existing = request.params.get(key);
    // Terms accumulate, and the first call stays the main sort key: order("a") then order("b",
    // false) gives "a.asc,b.desc".
    request.params.set(key, existing && !existing->isEmpty() ? *existing + QLatin1Char(',') + term : term);
}

void limit(PostgrestRequest &request, qint64 rows, const QString &referencedTable)
{
    request.params.set(keyFor(referencedTable, QStringLiteral("limit")), QString::number(rows));
}

void range(PostgrestRequest &request, qint64 from, qint64 to, const QString &referencedTable)
{
    request.params.set(keyFor(referencedTable, QStringLiteral("offset")), QString::number(from));
    // Both ends are included, hence the + 1: range(10, 19) sends offset 10 and limit 10. It shares
    // its key with limit(), so whichever is called last decides the row count.
    request.params.set(keyFor(referencedTable, QStringLiteral("limit")), QString::number(to - from + 1));
}

void single(PostgrestRequest &request)
{
    // The server enforces the single row. csv() writes the same field, so the later of the two
    // calls wins.
    request.accept = "application/vnd.pgrst.object+json";
}

void maybeSingle(PostgrestRequest &request)
{
    // Changes nothing on the wire: the server still sends all matching rows, and fromAnswer()
    // checks their number afterwards.
    request.maybeSingle = true;
}

void csv(PostgrestRequest &request)
{
    request.accept = "text/csv";
}

// The request is taken by value so that it lives in the coroutine across each suspension. The
// gateway is only a reference and must outlive the task.
QCoro::Task<PostgrestResponse> execute(HttpGateway &gateway, PostgrestRequest request)
{
    const HttpAnswer answer = co_await gateway.send(request.toHttpCall());
    // carriesJson() keeps large CSV texts and failure bodies off the pool, since their JSON result
    // would not be used.
    if (answer.body.size() >= kParseOnPoolBytes && PostgrestResponse::carriesJson(answer, request)) {
        // Several large reads arriving together are parsed side by side instead of one after another
        // on the caller's thread, which stays free meanwhile.
        std::optional<QJsonValue> parsed = co_await QtConcurrent::run(&parseJsonValue, answer.body);
        // An empty `parsed` here means the body was not JSON, and this overload reports that
        // without parsing again.
        co_return PostgrestResponse::fromAnswer(answer, request, std::move(parsed));
    }
    co_return PostgrestResponse::fromAnswer(answer, request);
}

QCoro::Task<QByteArray> executeText(HttpGateway &gateway, PostgrestRequest request)
{
    HttpAnswer answer = co_await gateway.send(request.toHttpCall());
    // Called for its exception; the result is dropped. For the 404 answers it accepts as empty
    // successes it returns normally, and the body is then handed on as it arrived.
    if (!answer.ok())
        (void)PostgrestResponse::fromAnswer(answer, request);
    // The text is not interpreted, so maybeSingle() and a requested count have no effect on it.
    co_return std::move(answer.body);
}

} // namespace kestrel::supabase::transform
