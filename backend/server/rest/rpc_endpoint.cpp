/*
 * Calls a database function for a request: GET and HEAD take the arguments from the query string,
 * POST from the JSON body. The argument names choose the overload, the builder writes the SQL, and
 * a callback turns the result into the response. Usually the statement and callback are returned
 * for the service to run. A POST that asks for a single object is run here instead, because its
 * row count has to be checked inside the transaction.
 */
#include "backend/server/rest/rpc_endpoint.h"

#include "backend/server/db/caller_transaction.h"
#include "backend/server/rest/catalog_miss.h"
#include "backend/server/rest/query_parser.h"
#include "backend/server/rest/rest_errors.h"
#include "backend/server/rest/statement_runner.h"
#include "backend/server/rest/write_body.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::backend::rest {

namespace {

// Every given name must exist and every argument without a default must be given. For f(a, b
// default 1), the names {a} and {a, b} fit, while {b} and {a, c} do not.
bool accepts(const FunctionInfo &function, const QStringList &given)
{
    for (const QString &name : given) {
        if (!std::any_of(function.arguments.begin(), function.arguments.end(),
                         [&](const FunctionArg &arg) { return arg.name == name; }))
            return false;
    }
    for (const FunctionArg &arg : function.arguments) {
        if (!arg.hasDefault && !given.contains(arg.name))
            return false;
    }
    return true;
}

// The overload these argument names call: by names first, then one taking the whole body.
FunctionCall chooseFunction(const Catalog &catalog, const QString &name, QStringList given, const QByteArray &body,
                            bool bodyMayBeWhole)
{
    // Pointers into the catalog itself, which outlives the call.
    QList<const FunctionInfo *> overloads;
    // Overloads share one key and stand next to each other, so the walk ends at the first
    // different key.
    for (auto it = catalog.functions.constFind(name); it != catalog.functions.constEnd() && it.key() == name; ++it)
        overloads.append(&it.value());
    QList<const FunctionInfo *> matches;
    for (const FunctionInfo *function : overloads) {
        // A function taking one unnamed JSON value has no argument name to match, so it is set
        // aside for the fallback below.
        if (!function->takesSingleUnnamedJson() && accepts(*function, given))
            matches.append(function);
    }
    // Named matches win. With f(a) and f(json), the body {"a":1} calls the first and {"z":1} the
    // second. GET passes false here, as it has no body to hand over.
    if (matches.isEmpty() && bodyMayBeWhole) {
        for (const FunctionInfo *function : overloads) {
            if (function->takesSingleUnnamedJson())
                return FunctionCall{function, {}, body.trimmed().isEmpty() ? QByteArray("{}") : body, true};
        }
    }
    given.sort();
    if (matches.isEmpty()) {
        const QString list = given.join(QStringLiteral(", "));
        // Thrown as a CatalogMiss and not through raise, so that the service can look again in a
        // refreshed catalog.
        throw CatalogMiss(errorResponse(
            404, QStringLiteral("PGRST202"),
            QStringLiteral("Could not find the function public.%1(%2) in the schema cache").arg(name, list),
            given.isEmpty()
                ? QStringLiteral("Searched for the function public.%1 without parameters or with a single unnamed json/jsonb "
                                 "parameter, but no matches were found in the schema cache.")
                      .arg(name)
                : QStringLiteral("Searched for the function public.%1 with parameters %2 or with a single unnamed json/jsonb "
                                 "parameter, but no matches were found in the schema cache.")
                      .arg(name, list)));
    }
    // Defaults can make several overloads fit: f(a) and f(a, b default 1) both accept {a}. A
    // refresh is not tried for this, so the answer is final.
    if (matches.size() > 1) {
        raise(300, QStringLiteral("PGRST203"),
              QStringLiteral("Could not choose the best candidate function between several overloads of public.%1").arg(name),
              QString(), QStringLiteral("Try renaming the parameters or the function itself in the database so function "
                                        "overloading can be resolved"));
    }
    // The argument values are not known here; serve fills in argumentsJson afterwards.
    return FunctionCall{matches.first(), given, {}, false};
}

// Rows of a composite result read like a table: its own table when it returns one's rows.
TableInfo resultTable(const Catalog &catalog, const FunctionInfo &function)
{
    if (const TableInfo *table = catalog.table(function.resultTable))
        return *table;
    // Without a catalog table behind the result, a temporary description is made from the
    // function's name and result columns, so the builder can treat both cases alike.
    TableInfo table;
    table.name = function.name;
    table.columns = function.resultColumns;
    return table;
}

} // namespace

Outcome RpcEndpoint::serve(ServerContext &context, const Catalog &catalog, const ApiRequest &request, const Caller &caller,
                           const QString &functionName, const RequestPreferences &prefs, bool mayBlock)
{
    const QByteArray &method = request.method;
    const bool readOnly = method == "GET" || method == "HEAD";
    if (!readOnly && method != "POST")
        raise(405, QStringLiteral("PGRST101"), QStringLiteral("Cannot use the %1 method on RPC").arg(QString::fromLatin1(method)));
    // Checked before the query is parsed, so an unknown function is reported as such and not as a
    // faulty query.
    if (!catalog.functions.contains(functionName)) {
        throw CatalogMiss(errorResponse(
            404, QStringLiteral("PGRST202"),
            QStringLiteral("Could not find the function public.%1 in the schema cache").arg(functionName),
            QStringLiteral("Searched for the function public.%1, but no matches were found in the schema cache.").arg(functionName)));
    }

    // Names are pooled over all overloads, because the overload can be chosen only after the query
    // string has been split into arguments and the rest.
    QSet<QString> argumentNames;
    for (const FunctionInfo &function : catalog.functions.values(functionName)) {
        for (const FunctionArg &arg : function.arguments)
            argumentNames.insert(arg.name);
    }
    // For a GET of f(a) with "a=1&limit=5", a is marked as an argument and limit is left to the
    // parser. For POST the predicate is false for every key, so arguments come from the body
    // alone.
    ParsedQuery query = query_parser::parse(request.query, [&](const QString &key) {
        return readOnly && argumentNames.contains(key);
    });

    FunctionCall call;
    if (readOnly) {
        QJsonObject arguments;
        for (const auto &[key, value] : query.arguments)
            arguments.insert(key, value);
        call = chooseFunction(catalog, functionName, arguments.keys(), {}, false);
        call.argumentsJson = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    } else {
        WriteBodyReader::checkContentType(request);
        // A blank body counts as an empty object, which lets a function without required arguments
        // be called with no body.
        const QByteArray body = request.body.trimmed().isEmpty() ? QByteArray("{}") : request.body;
        const QJsonDocument document = WriteBodyReader::parse(body);
        // An array or scalar names no arguments but may still go whole to a function taking JSON.
        // If the empty name list picks another overload, the object check below refuses the body.
        const QStringList given = document.isObject() ? document.object().keys() : QStringList();
        call = chooseFunction(catalog, functionName, given, body, true);
        if (!call.wholeBody) {
            if (!document.isObject())
                raise(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"),
                      QStringLiteral("The arguments of a function call must be one JSON object"));
            call.argumentsJson = body;
        }
    }

    const FunctionInfo &function = *call.function;
    const bool rows = function.returns == FunctionInfo::Returns::Composite;
    const qint64 offset = query.top().offset.value_or(0);
    SqlBuilder builder(catalog, query);
    const TableInfo table = rows ? resultTable(catalog, function) : TableInfo{};
    const Statement statement = rows ? builder.readFunctionRows(call, table, prefs.count != RequestPreferences::Count::None,
                                                                prefs.stripNulls)
                                     : builder.callScalar(call);
    builder.checkScopesUsed();

    // What makes the answer of the call's result.
    const FunctionInfo::Returns returns = function.returns;
    const bool returnsSet = function.returnsSet;
    // Captures copies and no pointer into the catalog, because the callback may run after the
    // catalog used for planning has been released.
    auto answerOf = [statement, prefs, offset, returns, returnsSet, rows](const PgResult &answer) {
        const StatementResult result = statementResult(answer, statement);
        if (returns == FunctionInfo::Returns::Void)
            return ApiResponse::empty(204);
        if (rows && returnsSet)
            return readResponse(result, prefs, offset);
        if (rows) {
            // One composite value: an object (the function's single row).
            return jsonBody(200, result.rows == 0 ? QByteArray("null") : singleObject(result), prefs.singular);
        }
        // A set of scalars is answered like a set of rows, with the same preferences and offset.
        if (returnsSet)
            return readResponse(result, prefs, offset);
        return jsonBody(200, result.json, false);
    };

    // A singular answer of a call that writes must be one row before the call commits.
    const bool checkFirst = prefs.singular && !readOnly;
    if (!checkFirst)
        return CallerStatement{caller, readOnly, statement.sql, statement.params, std::move(answerOf), nullptr};
    // Running the call here would wait for the database. RestService catches this and returns
    // std::monostate, leaving the request to a thread that may block.
    if (!mayBlock)
        throw NeedsWorker{};
    // singleObject is called only for its refusal, and its return value is dropped. Throwing
    // inside this callback stops the call before its writes are committed, which a check in
    // answerOf would be too late to do.
    const PgResult answer = runOneAsCaller(*context.pool, caller, request, readOnly, statement.sql, statement.params,
                                           [&](const PgResult &written) { singleObject(statementResult(written, statement)); });
    return answerOf(answer);
}

} // namespace kestrel::backend::rest
