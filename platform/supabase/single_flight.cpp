/*
 * Shares one run's outcome: finish() stores the failure and wakes the waiters in join(), which
 * rethrow it.
 */
#include "platform/supabase/single_flight.h"

#include <QCoroSignal>

namespace kestrel::supabase {

void SingleFlight::finish(std::exception_ptr failure)
{
    m_running = false;
    m_failure = std::move(failure);
    ++m_round;
    Q_EMIT finished();
}

QCoro::Task<> SingleFlight::join()
{
    // A new run may start before this waiter resumes; the changed round still releases it.
    const quint64 round = m_round;
    while (m_running && m_round == round)
        co_await qCoro(this, &SingleFlight::finished);
    if (m_failure)
        std::rethrow_exception(m_failure);
}

} // namespace kestrel::supabase
