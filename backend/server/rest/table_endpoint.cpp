/*
 * Serves one request on a table: it finds the table, parses the query, builds the SQL, and then
 * either hands the statement back or runs it here. A single statement that needs no check before
 * the commit is returned as a CallerStatement, whose answer function later makes the response.
 * Several statements, or a write with a bound on its rows, need a blocking run, with checkAffected
 * called inside the transaction. Both ways end in readResponse or writeResponse, so the answer has
 * the same form.
 */
#include "backend/server/rest/table_endpoint.h"

#include "backend/server/db/caller_transaction.h"
#include "backend/server/rest/catalog_miss.h"
#include "backend/server/rest/query_parser.h"
#include "backend/server/rest/rest_errors.h"
#include "backend/server/rest/statement_runner.h"
#include "backend/server/rest/write_body.h"

namespace kestrel::backend::rest {

namespace {

// The page a read asks for: `limit`/`offset` in the query win over a Range header.
qint64 applyRange(ParsedQuery &query, const RequestPreferences &prefs)
{
    // The empty path is the top-level scope. The page is written back into the query, so this must
    // run before a SqlBuilder reads it.
    Scope &top = query.scopes[QString()];
    // Either `limit` or `offset` alone is enough to set the whole Range header aside; the two are
    // not mixed.
    if (!top.limit && !top.offset && prefs.rangeFirst) {
        top.offset = *prefs.rangeFirst;
        // Range ends are inclusive, so 10-19 becomes offset 10 and limit 10. Without a last row
        // the limit stays unset.
        if (prefs.rangeLast)
            top.limit = *prefs.rangeLast - *prefs.rangeFirst + 1;
    }
    return top.offset.value_or(0);
}

// Must be called before the commit, since raising is what undoes the write. A count equal to the
// bound passes, and the bound counts only when the strict preference is set too.
void checkAffected(const StatementResult &result, const RequestPreferences &prefs)
{
    if (prefs.strict && prefs.maxAffected && result.rows > *prefs.maxAffected) {
        raise(400, QStringLiteral("PGRST124"), QStringLiteral("Query result exceeds max-affected preference constraint"),
              QStringLiteral("The query affects %1 rows").arg(result.rows));
    }
    if (prefs.singular)
        singleObject(result); // throws inside the transaction, so the write is rolled back
}

ApiResponse writeResponse(const QByteArray &method, const StatementResult &result, const RequestPreferences &prefs)
{
    // A write has no separate total: the rows it touched are the count.
    const QByteArray total = prefs.count != RequestPreferences::Count::None ? QByteArray::number(result.rows) : QByteArray("*");
    QByteArray range = "*/" + total;
    if (method == "PATCH" && result.rows > 0)
        range = "0-" + QByteArray::number(result.rows - 1) + '/' + total;
    if (prefs.wantsRepresentation()) {
        ApiResponse response = prefs.singular ? jsonBody(method == "POST" ? 201 : 200, singleObject(result), true)
                                              : jsonBody(method == "POST" ? 201 : 200, result.json, false);
        return response.withHeader("content-range", range);
    }
    return ApiResponse::empty(method == "POST" ? 201 : 204).withHeader("content-range", range);
}

Conflict conflictFor(const RequestPreferences &prefs)
{
    switch (prefs.resolution) {
    case RequestPreferences::Resolution::MergeDuplicates: return Conflict::Merge;
    case RequestPreferences::Resolution::IgnoreDuplicates: return Conflict::Ignore;
    case RequestPreferences::Resolution::None: break;
    }
    return Conflict::None;
}

// The columns that decide whether a row is a duplicate: the request's own list, or else the
// primary key. Requested names are checked against the catalog here, so an unknown one is answered
// as 42703 before any SQL is built.
QStringList conflictColumns(const TableInfo &table, const ParsedQuery &query)
{
    if (!query.onConflict)
        return table.primaryKey;
    for (const QString &column : *query.onConflict) {
        if (!table.column(column))
            throw CatalogMiss(errorResponse(400, QStringLiteral("42703"), QStringLiteral("column \"%1\" does not exist").arg(column)));
    }
    return *query.onConflict;
}

} // namespace

Outcome TableEndpoint::serve(ServerContext &context, const Catalog &catalog, const ApiRequest &request, const Caller &caller,
                             const QString &tableName, const RequestPreferences &prefs, bool mayBlock)
{
    // The table is looked up first, so an unknown table answers 404 even when the method is
    // unsupported as well.
    const TableInfo *table = catalog.table(tableName);
    if (!table) {
        throw CatalogMiss(errorResponse(404, QStringLiteral("PGRST205"),
                                        QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(tableName)));
    }
    ParsedQuery query = query_parser::parse(request.query);
    const QByteArray &method = request.method;
    const bool read = method == "GET" || method == "HEAD";
    if (!read && method != "POST" && method != "PATCH" && method != "DELETE")
        raise(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method: %1").arg(QString::fromLatin1(method)));
    // A delete is left out because its body is never read.
    if (!read && method != "DELETE")
        WriteBodyReader::checkContentType(request);

    const qint64 offset = read ? applyRange(query, prefs) : 0;
    const bool withTotal = prefs.count != RequestPreferences::Count::None;
    // Statements are built before the transaction starts, so a catalog miss retries cleanly.
    QList<Statement> statements;
    if (read) {
        SqlBuilder builder(catalog, query);
        statements.append(builder.read(*table, withTotal, prefs.stripNulls));
        // Checked after the build, which is when the scopes in use become known.
        builder.checkScopesUsed();
    } else if (method == "POST") {
        const QList<WriteBody> bodies = WriteBodyReader::forInsert(*table, request.body, query.columns, prefs.missingDefault);
        const Conflict conflict = conflictFor(prefs);
        // The conflict columns are resolved only when a resolution was asked for; without one, the
        // request's list is neither used nor checked.
        const QStringList onConflict = conflict == Conflict::None ? QStringList() : conflictColumns(*table, query);
        SqlBuilder builder(catalog, query);
        statements = builder.insert(*table, bodies, conflict, onConflict, prefs.wantsRepresentation(), prefs.stripNulls);
        builder.checkScopesUsed();
    } else if (method == "PATCH") {
        const WriteBody body = WriteBodyReader::forUpdate(*table, request.body);
        if (body.columns.isEmpty())
            return writeResponse(method, StatementResult{"[]", 0, {}}, prefs);
        SqlBuilder builder(catalog, query);
        statements.append(builder.update(*table, body, prefs.wantsRepresentation(), prefs.stripNulls));
        builder.checkScopesUsed();
    } else {
        SqlBuilder builder(catalog, query);
        statements.append(builder.remove(*table, prefs.wantsRepresentation(), prefs.stripNulls));
        builder.checkScopesUsed();
    }

    // Only a write with a bound on what it may touch must be looked at before it commits.
    const bool checkFirst = !read && (prefs.singular || (prefs.strict && prefs.maxAffected));
    // This path returns the statement instead of running it, so `mayBlock` does not matter here.
    if (statements.size() == 1 && !checkFirst) {
        Statement statement = statements.first();
        // The SQL and parameters are taken before `statement` is moved into the lambda below; the
        // other order would read a moved-from object.
        CallerStatement call{caller, read, statement.sql, statement.params, nullptr, nullptr};
        // Everything is captured by value because the lambda outlives this call. That includes
        // `method`, which is a reference into the request here but a copy in the lambda.
        call.answer = [statement = std::move(statement), prefs, offset, method, read](const PgResult &answer) {
            const StatementResult result = statementResult(answer, statement);
            return read ? readResponse(result, prefs, offset) : writeResponse(method, result, prefs);
        };
        return call;
    }
    // Nothing has run yet, so the request can be served again from the start with `mayBlock` set.
    if (!mayBlock)
        throw NeedsWorker{};

    // Starts as an empty array because appendRows splices into it.
    StatementResult result{"[]", 0, {}};
    if (statements.size() == 1) {
        const Statement &statement = statements.first();
        // The callback sees the answer before the commit and may throw. The same answer is decoded
        // again afterwards for the response.
        const PgResult answer = runOneAsCaller(*context.pool, caller, request, read, statement.sql, statement.params,
                                               [&](const PgResult &written) {
                                                   checkAffected(statementResult(written, statement), prefs);
                                               });
        result = statementResult(answer, statement);
    } else {
        runAsCaller(*context.pool, caller, request, read, [&](PgConnection &connection) {
            // The rows of all statements are added up before the check, so the bound holds for the
            // whole request: two groups of 3 rows exceed a maximum of 5.
            for (const Statement &statement : statements)
                appendRows(result, runStatement(connection, statement));
            checkAffected(result, prefs);
        });
    }
    return read ? readResponse(result, prefs, offset) : writeResponse(method, result, prefs);
}

} // namespace kestrel::backend::rest
