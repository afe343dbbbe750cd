#include "backend/server/db/pg_pool.h"

#include "backend/server/db/pg_error.h"

#include <libpq-fe.h>

#include <chrono>

namespace kestrel::backend {

namespace {
constexpr auto kAcquireTimeout = std::chrono::seconds(10);
}

PooledConnection::PooledConnection(PgPool *pool, std::unique_ptr<PgConnection> connection)
    : m_pool(pool)
    , m_connection(std::move(connection))
{
}

PooledConnection::~PooledConnection()
{
    if (m_pool && m_connection)
        m_pool->release(std::move(m_connection));
}

PgPool::PgPool(QByteArray conninfo, int maxConnections)
    : m_conninfo(std::move(conninfo))
    , m_maxConnections(maxConnections)
{
}

PgPool::~PgPool() = default;

std::unique_ptr<PgConnection> PgPool::connect() const
{
    auto connection = std::make_unique<PgConnection>(PQconnectdb(m_conninfo.constData()));
    if (!connection->isHealthy()) {
        const QString reason = QString::fromUtf8(PQerrorMessage(connection->raw())).trimmed();
        throw PgError(QStringLiteral("08001"), QStringLiteral("Database connection error: %1").arg(reason));
    }
    return connection;
}

PooledConnection PgPool::acquire()
{
    std::unique_lock lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + kAcquireTimeout;
    for (;;) {
        while (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            if (PQstatus(connection->raw()) == CONNECTION_OK)
                return PooledConnection(this, std::move(connection));
            --m_open;
        }
        if (m_open < m_maxConnections) {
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
        if (m_available.wait_until(lock, deadline) == std::cv_status::timeout)
            throw PgError(QStringLiteral("PGRST003"), QStringLiteral("Timed out acquiring connection from connection pool."));
    }
}

void PgPool::release(std::unique_ptr<PgConnection> connection)
{
    std::lock_guard lock(m_mutex);
    if (connection->isHealthy() && PQtransactionStatus(connection->raw()) == PQTRANS_IDLE)
        m_idle.push_back(std::move(connection));
    else
        --m_open;
    m_available.notify_one();
}

} // namespace kestrel::backend
