#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrel::backend {

// The threads that serve requests. Handing a request over is the hot path of every request: an
// idle worker is given its task directly and woken alone, and the lock that guards the queue is
// held only to push or pop (one pool-wide lock held across the wake and the worker's own
// bookkeeping made the threads queue on it under load).
class WorkerPool {
public:
    WorkerPool(int threads, const QString &name);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Runs the task on a worker: at once when one is idle, else after the tasks queued before it.
    void start(std::function<void()> task);
    // Runs every task already given to the end, then stops the threads; later tasks are dropped.
    void waitForDone();

private:
    struct Worker;
    void run(Worker &worker);

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    std::vector<Worker *> m_idle; // the last to go idle is woken first: its cache is warm
    std::vector<std::unique_ptr<Worker>> m_workers;
    bool m_stopping = false;
};

} // namespace kestrel::backend
