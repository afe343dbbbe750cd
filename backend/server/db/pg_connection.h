#pragma once

#include "backend/server/db/pg_error.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace kestrel::backend {

// One result of a statement; owns the libpq result.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result *result);
    ~PgResult();
    PgResult(PgResult &&other) noexcept;
    PgResult &operator=(PgResult &&other) noexcept;
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;

    int rows() const;
    int columns() const;
    QString columnName(int column) const;
    bool isNull(int row, int column) const;
    QByteArray value(int row, int column) const;
    QString text(int row, int column) const { return QString::fromUtf8(value(row, column)); }
    // Rows touched by INSERT/UPDATE/DELETE.
    qint64 affected() const;

private:
    pg_result *m_result = nullptr;
};

using PgParam = std::optional<QByteArray>; // nullopt binds SQL NULL

// One statement of a pipeline. With `preparedAs`, the connection prepares it under that name the
// first time and afterwards only binds it, so the server parses and plans it once per connection.
struct PipelinedStatement {
    QByteArray sql;
    std::vector<PgParam> params;
    QByteArray preparedAs;
};

// A libpq connection used by one request at a time. Statements take their values only as bound
// parameters, sent untyped so PostgreSQL infers each type from where it is used.
class PgConnection {
public:
    explicit PgConnection(pg_conn *connection);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    PgResult exec(const QByteArray &sql, const std::vector<PgParam> &params = {});
    // Sends the statements together and waits once for all their results (one round trip).
    // Throws the first failure after reading every result; statements after a failure do not run.
    std::vector<PgResult> execPipelined(const std::vector<PipelinedStatement> &statements);
    bool isHealthy() const;

    // The same pipeline without waiting, for a caller that watches the socket: sends what the
    // socket takes now; flush() sends the rest when it is writable (both return true once all is
    // out). receive() reads what has arrived and returns true once every result is in, which
    // takePipelined() then hands over (or throws the first failure, as execPipelined does).
    bool sendPipelined(const std::vector<PipelinedStatement> &statements);
    bool flush();
    bool receive();
    std::vector<PgResult> takePipelined();
    int socket() const;
    // A pipeline was sent and not yet taken: the connection is not fit for another statement.
    bool hasPipelineInFlight() const { return m_pipeline != nullptr; }

    // Ends a read-only transaction without waiting: COMMIT goes out now and its answer is read
    // before the next statement (a read-only commit has nothing to lose, so the caller need not wait).
    void commitInBackground();
    bool hasCommitInFlight() const { return m_commitInFlight; }
    pg_conn *raw() const { return m_connection; }

private:
    struct Pipeline;
    // Enters pipeline mode and sends the statements and a sync; returns which are being prepared.
    std::vector<bool> sendStatements(const std::vector<PipelinedStatement> &statements);
    // Records one statement's result: kept in `into` when it succeeded, the first failure in `failure`.
    static bool takeResult(pg_result *raw, PgResult *into, std::optional<PgError> &failure);
    [[noreturn]] void brokenPipe() const;

    // Reads the answer of a COMMIT sent in the background; throws when it failed.
    void settle();

    pg_conn *m_connection;
    bool m_commitInFlight = false;
    std::set<QByteArray> m_prepared;
    std::unique_ptr<Pipeline> m_pipeline; // a pipeline sent by sendPipelined(), until taken
};

} // namespace kestrel::backend
