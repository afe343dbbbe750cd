/*
 * Lends database connections to threads under one mutex and takes them back when the handle dies.
 * A borrow pops an idle connection, opens a new one while the count is below the limit, or sleeps
 * until a return or the deadline. The open count covers idle connections, borrowed ones and those
 * still being opened, so a path that drops one must lower it. Handles keep a raw pointer to the
 * pool, which must therefore outlive them.
 */
#include "backend/server/db/pg_pool.h"

#include "backend/server/db/pg_error.h"

#include <libpq-fe.h>

#include <chrono>

namespace kestrel::backend {

namespace {
// A database that does not answer must not hold a worker for ever while connecting.
constexpr const char *kConnectTimeoutSeconds = "5";
thread_local std::chrono::steady_clock::time_point t_waitFrom{};
} // namespace

// Saves the outer value so that nested scopes restore it; the variable is per thread, so a scope
// must end on the thread that began it.
PgPool::WaitFrom::WaitFrom(std::chrono::steady_clock::time_point since)
    : m_previous(t_waitFrom)
{
    t_waitFrom = since;
}

PgPool::WaitFrom::~WaitFrom()
{
    t_waitFrom = m_previous;
}

PooledConnection::PooledConnection(PgPool *pool, std::unique_ptr<PgConnection> connection)
    : m_pool(pool)
    , m_connection(std::move(connection))
{
}

PooledConnection::~PooledConnection()
{
    // A handle that was moved from holds no connection, so a connection goes back once.
    if (m_pool && m_connection)
        m_pool->release(std::move(m_connection));
}

PgPool::PgPool(QByteArray conninfo, int maxConnections, int waitMs, int statementTimeoutMs)
    : m_conninfo(std::move(conninfo))
    , m_maxConnections(maxConnections)
    , m_wait(waitMs)
    , m_statementTimeoutMs(statementTimeoutMs)
{
}

PgPool::~PgPool() = default;

std::unique_ptr<PgConnection> PgPool::connect() const
{
    // The connection string first; the timeout after it wins over one it may hold.
    const char *keywords[] = {"dbname", "connect_timeout", nullptr};
    const char *values[] = {m_conninfo.constData(), kConnectTimeoutSeconds, nullptr};
    // The final 1 lets libpq expand dbname as a full connection string.
    auto connection = std::make_unique<PgConnection>(PQconnectdbParams(keywords, values, 1));
    if (!connection->isHealthy()) {
        const QString reason = QString::fromUtf8(PQerrorMessage(connection->raw())).trimmed();
        throw PgError(QStringLiteral("08001"), QStringLiteral("Database connection error: %1").arg(reason));
    }
    if (m_statementTimeoutMs > 0)
        connection->exec("SELECT set_config('statement_timeout', $1, false)", {QByteArray::number(m_statementTimeoutMs) + "ms"});
    return connection;
}

PooledConnection PgPool::acquire()
{
    std::unique_lock lock(m_mutex);
    // The epoch value means no WaitFrom is active. With a 10 s limit, a request that arrived 3 s
    // ago may wait 7 s more.
    const auto since = t_waitFrom == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::now() : t_waitFrom;
    const auto deadline = since + m_wait;
    for (;;) {
        while (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            if (PQstatus(connection->raw()) == CONNECTION_OK)
                return PooledConnection(this, std::move(connection));
            --m_open;
        }
        if (m_open < m_maxConnections) {
            // The slot is reserved before unlocking, so other threads cannot exceed the limit
            // while this one connects; a failed connect gives it back and wakes a waiter.
            ++m_open;
            lock.unlock();
            try {
                return PooledConnection(this, connect());
            } catch (...) {
                lock.lock();
                --m_open;
                m_available.notify_one();
                throw;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            throw PgError(QStringLiteral("PGRST003"), QStringLiteral("Timed out acquiring connection from connection pool."));
        ++m_waiting;
        const std::cv_status waited = m_available.wait_until(lock, deadline);
        --m_waiting;
        if (waited == std::cv_status::timeout)
            throw PgError(QStringLiteral("PGRST003"), QStringLiteral("Timed out acquiring connection from connection pool."));
    }
}

std::optional<PooledConnection> PgPool::tryAcquire()
{
    std::lock_guard lock(m_mutex);
    // Borrowers already waiting come first; they are woken as connections come back.
    if (m_waiting > 0)
        return std::nullopt;
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
        PgConnection &candidate = **it;
        if (PQstatus(candidate.raw()) != CONNECTION_OK || candidate.hasCommitInFlight())
            continue;
        auto connection = std::move(*it);
        // A reverse iterator's base is one element further on, so the extra step yields the same
        // element: for the last of three, index 2.
        m_idle.erase(std::next(it).base());
        return PooledConnection(this, std::move(connection));
    }
    return std::nullopt;
}

void PgPool::release(std::unique_ptr<PgConnection> connection)
{
    std::lock_guard lock(m_mutex);
    // A connection still inside a transaction is dropped, unless it has a commit in flight.
    if (connection->isHealthy() && !connection->hasPipelineInFlight() && (connection->hasCommitInFlight() || PQtransactionStatus(connection->raw()) == PQTRANS_IDLE))
        m_idle.push_back(std::move(connection));
    else
        --m_open;
    // Also needed after a drop, since the freed slot lets a waiter open a new connection.
    m_available.notify_one();
}

} // namespace kestrel::backend
