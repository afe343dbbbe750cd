/*
 * Decodes the single row that a built statement answers and shapes it into a response body, status
 * and Content-Range. runStatement executes and decodes in one step, while statementResult decodes
 * a PgResult fetched elsewhere. appendRows folds the results of several statements into one, and
 * readResponse, for a read, takes its body through singleObject or straight from the result.
 */
#include "backend/server/rest/statement_runner.h"

#include "backend/server/rest/rest_errors.h"

namespace kestrel::backend::rest {

StatementResult runStatement(PgConnection &connection, const Statement &statement)
{
    return statementResult(connection.exec(statement.sql, statement.params), statement);
}

StatementResult statementResult(const PgResult &result, const Statement &statement)
{
    StatementResult out;
    if (statement.countFromAffected) {
        out.rows = result.affected();
        out.json = "[]";
        return out;
    }
    // No row at all is reported like an SQL NULL: the JSON text `null`, zero rows and no total.
    if (result.rows() == 0) {
        out.json = "null";
        return out;
    }
    out.json = result.isNull(0, 0) ? QByteArray("null") : result.value(0, 0);
    out.rows = result.value(0, 1).toLongLong();
    if (!result.isNull(0, 2))
        out.total = result.value(0, 2).toLongLong();
    return out;
}

void appendRows(StatementResult &into, const StatementResult &more)
{
    // The outer brackets come off so the elements can be spliced in: `[{"a":1}]` plus `[{"a":2}]`
    // gives `[{"a":1}, {"a":2}]`. Both texts must be JSON arrays.
    const QByteArray inner = more.json.trimmed().mid(1).chopped(1).trimmed();
    if (!inner.isEmpty()) {
        QByteArray current = into.json.trimmed();
        current.chop(1);
        // No comma after a bare `[`, which is what is left of the `[]` that a caller starts from.
        if (current.trimmed() != "[")
            current += ", ";
        into.json = current + inner + ']';
    }
    into.rows += more.rows;
}

QByteArray singleObject(const StatementResult &result)
{
    if (result.rows != 1) {
        raise(406, QStringLiteral("PGRST116"), QStringLiteral("Cannot coerce the result to a single JSON object"),
              QStringLiteral("The result contains %1 rows").arg(result.rows));
    }
    const QByteArray text = result.json.trimmed();
    // json_agg writes one row as `[{...}]`.
    return text.startsWith('[') ? text.mid(1).chopped(1).trimmed() : text;
}

ApiResponse jsonBody(int status, QByteArray json, bool singular)
{
    ApiResponse response = ApiResponse::empty(status);
    response.body = std::move(json);
    response.headers.append({"content-type", singular ? QByteArray("application/vnd.pgrst.object+json; charset=utf-8")
                                                      : QByteArray("application/json; charset=utf-8")});
    return response;
}

ApiResponse readResponse(const StatementResult &result, const RequestPreferences &prefs, qint64 offset)
{
    const QByteArray total = result.total ? QByteArray::number(*result.total) : QByteArray("*");
    if (result.total && offset > 0 && offset > *result.total) {
        ApiResponse error = errorResponse(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                                          QStringLiteral("An offset of %1 was requested, but there are only %2 rows.")
                                              .arg(offset)
                                              .arg(*result.total));
        return error.withHeader("content-range", "*/" + total);
    }
    // Both ends are inclusive: offset 20 with 10 rows of 57 gives `20-29/57`.
    const QByteArray range = result.rows > 0
                                 ? QByteArray::number(offset) + '-' + QByteArray::number(offset + result.rows - 1) + '/' + total
                                 : "*/" + total;
    // The page is compared with the whole total, so the last 7 rows of 57 also answer 206.
    const bool partial = result.total && result.rows < *result.total && !prefs.singular;
    ApiResponse response = prefs.singular ? jsonBody(200, singleObject(result), true)
                                          : jsonBody(partial ? 206 : 200, result.json, false);
    return response.withHeader("content-range", range);
}

} // namespace kestrel::backend::rest
