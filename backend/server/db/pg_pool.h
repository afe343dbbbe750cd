#pragma once

#include "backend/server/db/pg_connection.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrel::backend {

class PgPool;

// A connection borrowed from the pool; goes back when this handle is destroyed, or is dropped
// when it broke.
class PooledConnection {
public:
    PooledConnection(PgPool *pool, std::unique_ptr<PgConnection> connection);
    ~PooledConnection();
    PooledConnection(PooledConnection &&) noexcept = default;
    PooledConnection(const PooledConnection &) = delete;
    PooledConnection &operator=(const PooledConnection &) = delete;

    PgConnection &operator*() const { return *m_connection; }
    PgConnection *operator->() const { return m_connection.get(); }

private:
    PgPool *m_pool;
    std::unique_ptr<PgConnection> m_connection;
};

// A bounded set of connections shared by the worker threads. A connection that broke (the database
// restarted) is dropped and a new one is opened on the next borrow.
class PgPool {
public:
    // `waitMs` bounds how long a borrow waits for a connection; `statementTimeoutMs` (0: none) is set
    // on every connection.
    PgPool(QByteArray conninfo, int maxConnections, int waitMs = 10'000, int statementTimeoutMs = 0);
    ~PgPool();

    // Throws PgError 08xxx when no connection can be had, or PGRST003 after the wait runs out.
    PooledConnection acquire();

    // An idle connection ready for a statement, or nothing: never opens one and never waits, so
    // it may be called on a socket's thread.
    std::optional<PooledConnection> tryAcquire();

    // While alive, borrows on this thread count their wait from `since` (when the request arrived),
    // so time spent queued for a worker is part of it.
    class WaitFrom {
    public:
        explicit WaitFrom(std::chrono::steady_clock::time_point since);
        ~WaitFrom();
        WaitFrom(const WaitFrom &) = delete;
        WaitFrom &operator=(const WaitFrom &) = delete;

    private:
        std::chrono::steady_clock::time_point m_previous;
    };
    // A fresh connection of its own, outside the pool (for LISTEN).
    std::unique_ptr<PgConnection> connect() const;

private:
    friend class PooledConnection;
    void release(std::unique_ptr<PgConnection> connection);

    const QByteArray m_conninfo;
    const int m_maxConnections;
    const std::chrono::milliseconds m_wait;
    const int m_statementTimeoutMs;
    std::mutex m_mutex;
    std::condition_variable m_available;
    std::vector<std::unique_ptr<PgConnection>> m_idle;
    int m_open = 0;
    int m_waiting = 0; // borrowers waiting in acquire()
};

} // namespace kestrel::backend
