#include "backend/server/db/caller_transaction.h"

#include "backend/server/db/pg_error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <libpq-fe.h>

namespace kestrel::backend {

namespace {

QByteArray headersJson(const ApiRequest &request)
{
    QJsonObject headers;
    for (const auto &[name, value] : request.headers) {
        // Credentials stay out of what SQL can read back.
        if (name == "authorization" || name == "apikey" || name == "cookie")
            continue;
        headers.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    }
    return QJsonDocument(headers).toJson(QJsonDocument::Compact);
}

// The caller's role and claims, for the transaction only; prepared once per connection.
constexpr const char *kSettingsSql =
    "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true),"
    " set_config('request.jwt.claim.role', $1, true), set_config('request.jwt.claim.sub', $3, true),"
    " set_config('request.jwt.claim.email', $4, true), set_config('request.method', $5, true),"
    " set_config('request.path', $6, true), set_config('request.headers', $7, true)";

std::vector<PipelinedStatement> opening(const Caller &caller, const ApiRequest &request, bool readOnly)
{
    if (!isRequestRole(caller.role))
        throw PgError(QStringLiteral("42501"), QStringLiteral("permission denied to set role \"%1\"").arg(caller.role));
    const QByteArray claims = QJsonDocument(caller.claims).toJson(QJsonDocument::Compact);
    std::vector<PipelinedStatement> statements;
    statements.reserve(4);
    statements.push_back({readOnly ? "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY" : "BEGIN", {}, {}});
    statements.push_back({kSettingsSql,
                          {caller.role.toUtf8(), claims, caller.userId().toUtf8(), caller.email().toUtf8(), request.method,
                           request.path.toUtf8(), headersJson(request)},
                          "kestrel_caller_settings"});
    return statements;
}

void rollBack(PgConnection &connection)
{
    if (!connection.isHealthy() || PQtransactionStatus(connection.raw()) == PQTRANS_IDLE)
        return;
    try {
        connection.exec("ROLLBACK");
    } catch (const PgError &) {
        // The pool drops a connection that is not idle.
    }
}

} // namespace

void runAsCaller(PgPool &pool, const Caller &caller, const ApiRequest &request, bool readOnly,
                 const std::function<void(PgConnection &)> &work)
{
    const std::vector<PipelinedStatement> statements = opening(caller, request, readOnly);
    PooledConnection connection = pool.acquire();
    try {
        connection->execPipelined(statements);
        work(*connection);
        if (readOnly)
            connection->commitInBackground();
        else
            connection->exec("COMMIT");
    } catch (...) {
        rollBack(*connection);
        throw;
    }
}

PgResult runOneAsCaller(PgPool &pool, const Caller &caller, const ApiRequest &request, bool readOnly, const QByteArray &sql,
                        const std::vector<PgParam> &params, const std::function<void(const PgResult &)> &check)
{
    std::vector<PipelinedStatement> statements = opening(caller, request, readOnly);
    statements.push_back({sql, params, {}});
    // A read has nothing to lose by committing before its result is looked at. A statement that
    // fails skips the COMMIT after it, and a COMMIT that fails is thrown like any failure.
    const bool commitTogether = readOnly || !check;
    if (commitTogether)
        statements.push_back({"COMMIT", {}, {}});
    PooledConnection connection = pool.acquire();
    try {
        std::vector<PgResult> results = connection->execPipelined(statements);
        PgResult result = std::move(results[2]);
        if (check)
            check(result);
        if (!commitTogether)
            connection->exec("COMMIT");
        return result;
    } catch (...) {
        rollBack(*connection);
        throw;
    }
}

} // namespace kestrel::backend
