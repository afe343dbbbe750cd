/*
 * Drives one libpq connection: sends SQL with bound values, turns server failures into PgError and
 * keeps each result in an owner that frees it. A single statement goes through exec(), while a
 * batch goes out in pipeline mode through sendStatements(), which execPipelined() and
 * sendPipelined() share. The blocking road reads every answer before it returns; the other is
 * stepped by flush() and receive(), with its reading position kept in m_pipeline until
 * takePipelined(). Both record prepared names in m_prepared once the server has accepted them. A
 * COMMIT left in flight must be read before another statement is sent, which exec() and
 * execPipelined() do through settle().
 */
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
    // Without this test a self-move would free the result and then keep the dangling pointer.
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

// Copies the bytes, so the value outlives the result. SQL NULL comes back empty, just like an
// empty string; only isNull() tells them apart.
QByteArray PgResult::value(int row, int column) const
{
    return QByteArray(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

qint64 PgResult::affected() const
{
    const char *text = m_result ? PQcmdTuples(m_result) : "";
    // The count arrives as text: an UPDATE of three rows gives "3", while a command without a
    // count, such as BEGIN, gives an empty text and so 0.
    return text && *text ? QByteArray(text).toLongLong() : 0;
}

// Where reading a pipeline sent by sendPipelined() has got to.
struct PgConnection::Pipeline {
    std::vector<QByteArray> preparedAs; // per statement: the name it is being prepared under, or empty
    // Sized to the statement count before reading starts, so a result keeps its statement's index;
    // one that failed or was skipped stays empty.
    std::vector<PgResult> results;
    std::optional<PgError> failure;
    std::size_t next = 0;       // the statement whose result comes next
    bool prepareNext = false;   // ... and its Prepare's answer comes first
    bool draining = false;      // reading the null that ends a result
    bool done = false;
};

PgConnection::PgConnection(pg_conn *connection)
    : m_connection(connection)
{
}

PgConnection::~PgConnection()
{
    PQfinish(m_connection);
}

// Reports the state libpq last saw and sends nothing, so a server that has just gone away still
// counts as healthy until the next read or write fails.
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

// Borrows its pointers from the parameters it was bound from, which must stay alive and unchanged
// until the libpq call returns.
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
        // A null pointer is how libpq is told SQL NULL; an empty value still has a non-null
        // pointer and is bound as an empty string.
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
    // Set only once the COMMIT is sent, so settle() never waits for an answer that is not coming.
    m_commitInFlight = true;
}

void PgConnection::settle()
{
    if (!m_commitInFlight)
        return;
    m_commitInFlight = false;
    bool failed = false;
    // Reads up to the null, since libpq takes no new command while results are outstanding.
    while (PGresult *result = PQgetResult(m_connection)) {
        failed = failed || PQresultStatus(result) != PGRES_COMMAND_OK;
        PQclear(result);
    }
    // A COMMIT of a failed transaction is answered as a successful ROLLBACK, so success here means
    // the command ran and the session is idle, not that the work was kept.
    if (failed || PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        throw PgError(QStringLiteral("08006"), QStringLiteral("The previous transaction did not end cleanly"));
}

void PgConnection::brokenPipe() const
{
    throw PgError(QStringLiteral("08006"), QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
}

std::vector<bool> PgConnection::sendStatements(const std::vector<PipelinedStatement> &statements)
{
    // Checked for the whole batch before pipeline mode is entered, so a refused value leaves the
    // connection as it was.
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
            // A name counts as prepared only when its answer has been read, so this only decides;
            // the readers add it to m_prepared.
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
    // The sync ends the batch: after a failure the server skips statements up to this point, then
    // answers it, which gives the readers a fixed end.
    if (PQpipelineSync(m_connection) != 1)
        brokenPipe();
    return preparing;
}

// Takes over raw: it is moved into `into` or cleared here, so callers must not touch it
// afterwards.
bool PgConnection::takeResult(pg_result *raw, PgResult *into, std::optional<PgError> &failure)
{
    const ExecStatusType status = PQresultStatus(raw);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    // Statements skipped after a failure answer PGRES_PIPELINE_ABORTED, which must not stand in
    // for the cause. If the third of four fails, the fourth is aborted and the third's error is
    // the one kept.
    if (!ok && !failure && status != PGRES_PIPELINE_ABORTED) {
        failure = PgError(field(raw, PG_DIAG_SQLSTATE), field(raw, PG_DIAG_MESSAGE_PRIMARY), field(raw, PG_DIAG_MESSAGE_DETAIL),
                          field(raw, PG_DIAG_MESSAGE_HINT));
    }
    if (ok && into)
        *into = PgResult(raw);
    else
        PQclear(raw);
    return ok;
}

namespace {

[[noreturn]] void throwFailure(const PgError &failure)
{
    // An error without a SQLSTATE comes from libpq itself, so it is given a class 08 code and
    // isConnectionFailure() holds for it.
    if (failure.sqlstate().isEmpty())
        throw PgError(QStringLiteral("08006"), failure.message());
    throw failure;
}

} // namespace

std::vector<PgResult> PgConnection::execPipelined(const std::vector<PipelinedStatement> &statements)
{
    settle();
    const std::vector<bool> preparing = sendStatements(statements);

    std::vector<PgResult> results;
    std::optional<PgError> failure;
    auto take = [&](PgResult *into) {
        PGresult *raw = PQgetResult(m_connection);
        if (!raw)
            brokenPipe();
        const bool ok = takeResult(raw, into, failure);
        // Each statement's results end with a null.
        while (PGresult *extra = PQgetResult(m_connection))
            PQclear(extra);
        return ok;
    };
    for (std::size_t i = 0; i < statements.size(); ++i) {
        // The name stays valid even if a later statement fails, because prepared statements
        // survive a rollback. A failed Prepare is not recorded, so the next run sends it again.
        if (preparing[i] && take(nullptr))
            m_prepared.insert(statements[i].preparedAs);
        results.emplace_back();
        take(&results.back());
    }
    // The sync answers a single result with no null after it, so it is read outside take().
    PGresult *sync = PQgetResult(m_connection);
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    if (sync)
        PQclear(sync);
    if (!synced || PQexitPipelineMode(m_connection) != 1)
        brokenPipe();
    // Thrown only after pipeline mode is left, so the caller can still send a ROLLBACK on this
    // connection.
    if (failure)
        throwFailure(*failure);
    return results;
}

int PgConnection::socket() const
{
    return PQsocket(m_connection);
}

bool PgConnection::sendPipelined(const std::vector<PipelinedStatement> &statements)
{
    // Settling here could block on the socket, so a connection with an unread COMMIT or pipeline
    // is refused instead.
    if (m_commitInFlight || m_pipeline)
        throw PgError(QStringLiteral("08006"), QStringLiteral("The connection is still busy"));
    if (PQsetnonblocking(m_connection, 1) != 0)
        brokenPipe();
    std::vector<bool> preparing;
    try {
        preparing = sendStatements(statements);
    } catch (...) {
        PQsetnonblocking(m_connection, 0);
        throw;
    }
    // Created only once everything has been queued, so a failed send leaves hasPipelineInFlight()
    // false.
    m_pipeline = std::make_unique<Pipeline>();
    m_pipeline->results.resize(statements.size());
    for (std::size_t i = 0; i < statements.size(); ++i)
        m_pipeline->preparedAs.push_back(preparing[i] ? statements[i].preparedAs : QByteArray());
    m_pipeline->prepareNext = !statements.empty() && preparing[0];
    return flush();
}

bool PgConnection::flush()
{
    const int left = PQflush(m_connection);
    if (left < 0)
        brokenPipe();
    return left == 0;
}

// Needs a pipeline from sendPipelined() that has not been taken. It resumes where the last call
// stopped: with four statements where only the second is being prepared, it reads result 0, its
// null, the Prepare's answer, its null, result 1, its null and so on, then the sync.
bool PgConnection::receive()
{
    Pipeline &p = *m_pipeline;
    if (p.done)
        return true;
    if (PQconsumeInput(m_connection) != 1)
        brokenPipe();
    // PQgetResult() would block while libpq is busy, so the loop stops there and the caller waits
    // for the socket again.
    while (!PQisBusy(m_connection)) {
        PGresult *raw = PQgetResult(m_connection);
        if (p.next == p.results.size()) {
            const bool synced = raw && PQresultStatus(raw) == PGRES_PIPELINE_SYNC;
            if (raw)
                PQclear(raw);
            if (!synced || PQexitPipelineMode(m_connection) != 1 || PQsetnonblocking(m_connection, 0) != 0)
                brokenPipe();
            p.done = true;
            return true;
        }
        if (p.draining) {
            // Each statement's results end with a null.
            if (raw) {
                PQclear(raw);
                continue;
            }
            p.draining = false;
            if (p.prepareNext) {
                // That null ended the Prepare, so `next` stays put: the same statement's own
                // result follows.
                p.prepareNext = false;
            } else if (++p.next < p.results.size()) {
                p.prepareNext = !p.preparedAs[p.next].isEmpty();
            }
            continue;
        }
        if (!raw)
            brokenPipe();
        if (p.prepareNext) {
            if (takeResult(raw, nullptr, p.failure))
                m_prepared.insert(p.preparedAs[p.next]);
        } else {
            takeResult(raw, &p.results[p.next], p.failure);
        }
        p.draining = true;
    }
    return false;
}

std::vector<PgResult> PgConnection::takePipelined()
{
    // Taken out of the member first, so the connection no longer counts as in flight even when the
    // failure is thrown below.
    std::unique_ptr<Pipeline> pipeline = std::move(m_pipeline);
    if (!pipeline || !pipeline->done)
        throw PgError(QStringLiteral("08006"), QStringLiteral("The pipeline has not ended"));
    if (pipeline->failure)
        throwFailure(*pipeline->failure);
    return std::move(pipeline->results);
}

PgResult PgConnection::exec(const QByteArray &sql, const std::vector<PgParam> &params)
{
    settle();
    refuseNul(params);
    const BoundParams bound = bind(params);
    PGresult *raw = PQexecParams(m_connection, sql.constData(), static_cast<int>(params.size()), nullptr,
                                 bound.values.data(), bound.lengths.data(), nullptr, 0);
    // A null result, as when libpq runs out of memory, is treated as a fatal error; field() then
    // yields empty texts for it.
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return PgResult(raw);

    QString sqlstate = field(raw, PG_DIAG_SQLSTATE);
    QString message = field(raw, PG_DIAG_MESSAGE_PRIMARY);
    const QString detail = field(raw, PG_DIAG_MESSAGE_DETAIL);
    const QString hint = field(raw, PG_DIAG_MESSAGE_HINT);
    if (raw)
        PQclear(raw);
    // A lost connection overrides the server's own SQLSTATE, but a message the server did send is
    // kept.
    if (!isHealthy() || sqlstate.isEmpty()) {
        // No SQLSTATE means libpq itself failed: the server went away or the socket broke.
        sqlstate = QStringLiteral("08006");
        if (message.isEmpty())
            message = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
    }
    throw PgError(sqlstate, message, detail, hint);
}

} // namespace kestrel::backend
