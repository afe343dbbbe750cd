#include "backend/server/db/caller_transaction.h"

#include "backend/server/db/pg_error.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <libpq-fe.h>

#include <mutex>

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

// The name a statement text is prepared under on every connection that runs it, so PostgreSQL
// parses and plans it once per connection rather than per request. Requests differ in their
// values, which are bound, so a few statement texts come back again and again; the names are
// bounded all the same (texts past the bound run unprepared).
QByteArray preparedName(const QByteArray &sql)
{
    constexpr qsizetype kMaxPrepared = 256;
    static std::mutex mutex;
    static QHash<QByteArray, QByteArray> names;
    const std::lock_guard lock(mutex);
    if (const auto it = names.constFind(sql); it != names.constEnd())
        return it.value();
    if (names.size() >= kMaxPrepared)
        return {};
    const QByteArray name = "kestrel_statement_" + QByteArray::number(names.size() + 1);
    names.insert(sql, name);
    return name;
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

namespace {

std::vector<PipelinedStatement> oneStatement(const Caller &caller, const ApiRequest &request, bool readOnly, const QByteArray &sql,
                                             const std::vector<PgParam> &params)
{
    std::vector<PipelinedStatement> statements = opening(caller, request, readOnly);
    statements.push_back({sql, params, preparedName(sql)});
    statements.push_back({"COMMIT", {}, {}});
    return statements;
}

// One caller statement on a connection driven by the socket's owner: the pipeline, then, when the
// statement failed, a ROLLBACK sent the same way so the connection goes back to the pool clean.
class CallerStatementRun final : public PendingAnswer {
public:
    CallerStatementRun(PooledConnection connection, CallerStatement statement, std::vector<PipelinedStatement> pipeline)
        : m_connection(std::move(connection))
        , m_statement(std::move(statement))
        , m_pipeline(std::move(pipeline))
    {
    }

    bool begin() override
    {
        try {
            m_flushing = !m_connection->sendPipelined(m_pipeline);
        } catch (const PgError &) {
            // The connection broke, or a value cannot be sent: a worker takes the request from the
            // start and answers it as it would any other (the pool drops a broken connection).
            return false;
        }
        m_pipeline.clear();
        return true;
    }

    int socket() const override { return m_connection->socket(); }
    bool wantsWrite() const override { return m_flushing; }

    std::optional<ApiResponse> advance() override
    {
        try {
            if (m_flushing) {
                m_flushing = !m_connection->flush();
                if (m_flushing)
                    return std::nullopt;
            }
            if (m_rollingBack)
                return rollBackRead();
            if (!m_connection->receive())
                return std::nullopt;
            std::vector<PgResult> results = m_connection->takePipelined();
            return m_statement.answer(results[2]);
        } catch (const PgError &error) {
            fail(error);
            return std::move(m_answer);
        }
    }

private:
    void fail(const PgError &error)
    {
        m_answer = m_statement.failure(error);
        PgConnection &connection = *m_connection;
        if (!connection.isHealthy() || connection.hasPipelineInFlight() || PQtransactionStatus(connection.raw()) == PQTRANS_IDLE)
            return; // clean, or dropped by the pool
        if (PQsetnonblocking(connection.raw(), 1) != 0 || PQsendQuery(connection.raw(), "ROLLBACK") != 1)
            return;
        m_failed = error;
        m_answer.reset();
        m_rollingBack = true;
        m_flushing = PQflush(connection.raw()) == 1;
    }

    std::optional<ApiResponse> rollBackRead()
    {
        pg_conn *raw = m_connection->raw();
        if (PQconsumeInput(raw) != 1)
            return finishRollBack();
        while (!PQisBusy(raw)) {
            PGresult *result = PQgetResult(raw);
            if (!result)
                return finishRollBack();
            PQclear(result);
        }
        return std::nullopt;
    }

    std::optional<ApiResponse> finishRollBack()
    {
        // Whatever state the connection is left in, the pool checks it when it comes back.
        PQsetnonblocking(m_connection->raw(), 0);
        m_rollingBack = false;
        return m_statement.failure(*m_failed);
    }

    PooledConnection m_connection;
    CallerStatement m_statement;
    std::vector<PipelinedStatement> m_pipeline;
    std::optional<ApiResponse> m_answer;
    std::optional<PgError> m_failed;
    bool m_flushing = false;
    bool m_rollingBack = false;
};

} // namespace

ApiResponse answerCallerStatement(PgPool &pool, const ApiRequest &request, const CallerStatement &statement)
{
    PgResult result;
    try {
        result = runOneAsCaller(pool, statement.caller, request, statement.readOnly, statement.sql, statement.params);
    } catch (const PgError &error) {
        return statement.failure(error);
    }
    return statement.answer(result);
}

std::unique_ptr<PendingAnswer> startCallerStatement(PgPool &pool, const ApiRequest &request, CallerStatement statement)
{
    if (!isRequestRole(statement.caller.role))
        return nullptr; // refused on the worker's road, with its own answer
    std::optional<PooledConnection> connection = pool.tryAcquire();
    if (!connection)
        return nullptr;
    std::vector<PipelinedStatement> pipeline =
        oneStatement(statement.caller, request, statement.readOnly, statement.sql, statement.params);
    return std::make_unique<CallerStatementRun>(std::move(*connection), std::move(statement), std::move(pipeline));
}

PgResult runOneAsCaller(PgPool &pool, const Caller &caller, const ApiRequest &request, bool readOnly, const QByteArray &sql,
                        const std::vector<PgParam> &params, const std::function<void(const PgResult &)> &check)
{
    std::vector<PipelinedStatement> statements = opening(caller, request, readOnly);
    statements.push_back({sql, params, preparedName(sql)});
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
