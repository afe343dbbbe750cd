#pragma once

#include <QCoroTask>
#include <QObject>

#include <exception>

namespace kestrel::supabase {

// One run of an operation at a time: callers that come while it runs wait for its outcome rather
// than start another (two refreshes with one refresh token would end the session on the server).
class SingleFlight : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool running() const { return m_running; }
    void start() { m_running = true; }
    void finish(std::exception_ptr failure);
    // Waits for the running round to finish and rethrows its failure.
    QCoro::Task<> join();

Q_SIGNALS:
    void finished();

private:
    bool m_running = false;
    quint64 m_round = 0;
    std::exception_ptr m_failure;
};

} // namespace kestrel::supabase
