#include "backend/server/db/pg_connection.h"

#include "backend/server/db/pg_error.h"

#include <libpq-fe.h>

namespace kestrel::backend {

PgResult::PgResult(pg_result *result)
    : m_result(result)
{
}

PgResult::~PgResult()
{
    if (m_result)
        PQclear(m_result);
}

PgResult::PgResult(PgResult &&other) noexcept
    : m_result(std::exchange(other.m_result, nullptr))
{
}

PgResult &PgResult::operator=(PgResult &&other) noexcept
{
    if (this != &other) {
        if (m_result)
            PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

int PgResult::rows() const
{
    return m_result ? PQntuples(m_result) : 0;
}

int PgResult::columns() const
{
    return m_result ? PQnfields(m_result) : 0;
}

QString PgResult::columnName(int column) const
{
    return QString::fromUtf8(PQfname(m_result, column));
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

QByteArray PgResult::value(int row, int column) const
{
    return QByteArray(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

qint64 PgResult::affected() const
{
    const char *text = m_result ? PQcmdTuples(m_result) : "";
    return text && *text ? QByteArray(text).toLongLong() : 0;
}

PgConnection::PgConnection(pg_conn *connection)
    : m_connection(connection)
{
}

PgConnection::~PgConnection()
{
    PQfinish(m_connection);
}

bool PgConnection::isHealthy() const
{
    return PQstatus(m_connection) == CONNECTION_OK;
}

namespace {

QString field(const PGresult *result, int code)
{
    const char *text = result ? PQresultErrorField(result, code) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

namespace {

struct BoundParams {
    std::vector<const char *> values;
    std::vector<int> lengths;
};

// Text parameters end at a NUL: the statement would see a shorter value than was sent. Callers
// refuse such values where they decode them; this is the last line.
void refuseNul(const std::vector<PgParam> &params)
{
    for (const auto &param : params) {
        if (param && param->contains('\0'))
            throw PgError(QStringLiteral("22021"), QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00"));
    }
}

BoundParams bind(const std::vector<PgParam> &params)
{
    BoundParams bound;
    bound.values.reserve(params.size());
    bound.lengths.reserve(params.size());
    for (const auto &param : params) {
        bound.values.push_back(param ? param->constData() : nullptr);
        bound.lengths.push_back(param ? static_cast<int>(param->size()) : 0);
    }
    return bound;
}

} // namespace

void PgConnection::commitInBackground()
{
    if (PQsendQuery(m_connection, "COMMIT") != 1)
        throw PgError(QStringLiteral("08006"), QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
    m_commitInFlight = true;
}

void PgConnection::settle()
{
    if (!m_commitInFlight)
        return;
    m_commitInFlight = false;
    bool failed = false;
    while (PGresult *result = PQgetResult(m_connection)) {
        failed = failed || PQresultStatus(result) != PGRES_COMMAND_OK;
        PQclear(result);
    }
    if (failed || PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        throw PgError(QStringLiteral("08006"), QStringLiteral("The previous transaction did not end cleanly"));
}

std::vector<PgResult> PgConnection::execPipelined(const std::vector<PipelinedStatement> &statements)
{
    settle();
    auto brokenPipe = [this] {
        throw PgError(QStringLiteral("08006"), QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
    };
    for (const PipelinedStatement &statement : statements)
        refuseNul(statement.params);
    if (PQenterPipelineMode(m_connection) != 1)
        brokenPipe();
    // Statements prepared in this pipeline: their Prepare answers one result of its own first.
    std::vector<bool> preparing(statements.size(), false);
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const PipelinedStatement &statement = statements[i];
        const BoundParams bound = bind(statement.params);
        const int count = static_cast<int>(statement.params.size());
        bool sent = false;
        if (statement.preparedAs.isEmpty()) {
            sent = PQsendQueryParams(m_connection, statement.sql.constData(), count, nullptr, bound.values.data(),
                                     bound.lengths.data(), nullptr, 0) == 1;
        } else {
            preparing[i] = !m_prepared.contains(statement.preparedAs);
            sent = (!preparing[i] || PQsendPrepare(m_connection, statement.preparedAs.constData(), statement.sql.constData(),
                                                   count, nullptr) == 1) &&
                   PQsendQueryPrepared(m_connection, statement.preparedAs.constData(), count, bound.values.data(),
                                       bound.lengths.data(), nullptr, 0) == 1;
        }
        if (!sent) {
            // Whatever went out is answered and skipped with the broken connection; the pool drops it.
            PQexitPipelineMode(m_connection);
            brokenPipe();
        }
    }
    if (PQpipelineSync(m_connection) != 1)
        brokenPipe();

    std::vector<PgResult> results;
    std::optional<PgError> failure;
    auto take = [&](PgResult *into) {
        PGresult *raw = PQgetResult(m_connection);
        if (!raw)
            brokenPipe();
        const ExecStatusType status = PQresultStatus(raw);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && !failure && status != PGRES_PIPELINE_ABORTED) {
            failure = PgError(field(raw, PG_DIAG_SQLSTATE), field(raw, PG_DIAG_MESSAGE_PRIMARY),
                              field(raw, PG_DIAG_MESSAGE_DETAIL), field(raw, PG_DIAG_MESSAGE_HINT));
        }
        if (ok && into)
            *into = PgResult(raw);
        else
            PQclear(raw);
        // Each statement's results end with a null.
        while (PGresult *extra = PQgetResult(m_connection))
            PQclear(extra);
        return ok;
    };
    for (std::size_t i = 0; i < statements.size(); ++i) {
        if (preparing[i] && take(nullptr))
            m_prepared.insert(statements[i].preparedAs);
        results.emplace_back();
        take(&results.back());
    }
    PGresult *sync = PQgetResult(m_connection);
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    if (sync)
        PQclear(sync);
    if (!synced || PQexitPipelineMode(m_connection) != 1)
        brokenPipe();
    if (failure) {
        if (failure->sqlstate().isEmpty())
            throw PgError(QStringLiteral("08006"), failure->message());
        throw *failure;
    }
    return results;
}

PgResult PgConnection::exec(const QByteArray &sql, const std::vector<PgParam> &params)
{
    settle();
    refuseNul(params);
    const BoundParams bound = bind(params);
    PGresult *raw = PQexecParams(m_connection, sql.constData(), static_cast<int>(params.size()), nullptr,
                                 bound.values.data(), bound.lengths.data(), nullptr, 0);
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return PgResult(raw);

    QString sqlstate = field(raw, PG_DIAG_SQLSTATE);
    QString message = field(raw, PG_DIAG_MESSAGE_PRIMARY);
    const QString detail = field(raw, PG_DIAG_MESSAGE_DETAIL);
    const QString hint = field(raw, PG_DIAG_MESSAGE_HINT);
    if (raw)
        PQclear(raw);
    if (!isHealthy() || sqlstate.isEmpty()) {
        // No SQLSTATE means libpq itself failed: the server went away or the socket broke.
        sqlstate = QStringLiteral("08006");
        if (message.isEmpty())
            message = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
    }
    throw PgError(sqlstate, message, detail, hint);
}

} // namespace kestrel::backend
