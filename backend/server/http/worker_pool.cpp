#include "backend/server/http/worker_pool.h"

#include <QThread>

#include <semaphore>

namespace kestrel::backend {

struct WorkerPool::Worker {
    std::unique_ptr<QThread> thread;
    std::binary_semaphore wake{0};
    std::function<void()> task; // set by whoever took this worker off the idle list; empty: stop
};

WorkerPool::WorkerPool(int threads, const QString &name)
{
    for (int i = 0; i < qMax(1, threads); ++i) {
        auto worker = std::make_unique<Worker>();
        Worker *self = worker.get();
        // A QThread, not a bare thread: handlers may run a local event loop (HTTP calls to the
        // identity provider).
        worker->thread.reset(QThread::create([this, self] { run(*self); }));
        worker->thread->setObjectName(QStringLiteral("%1-%2").arg(name).arg(i));
        m_idle.push_back(self);
        m_workers.push_back(std::move(worker));
    }
    for (const auto &worker : m_workers)
        worker->thread->start();
}

WorkerPool::~WorkerPool()
{
    waitForDone();
}

void WorkerPool::start(std::function<void()> task)
{
    std::unique_lock lock(m_mutex);
    if (m_stopping)
        return;
    if (m_idle.empty()) {
        m_queue.push_back(std::move(task));
        return;
    }
    Worker *worker = m_idle.back();
    m_idle.pop_back();
    lock.unlock();
    // Off the idle list the worker is ours alone until it is woken.
    worker->task = std::move(task);
    worker->wake.release();
}

void WorkerPool::run(Worker &worker)
{
    for (;;) {
        worker.wake.acquire();
        std::function<void()> task = std::move(worker.task);
        worker.task = nullptr;
        if (!task)
            return;
        for (;;) {
            task();
            task = nullptr;
            std::lock_guard lock(m_mutex);
            if (!m_queue.empty()) {
                task = std::move(m_queue.front());
                m_queue.pop_front();
                continue;
            }
            if (m_stopping)
                return;
            m_idle.push_back(&worker);
            break;
        }
    }
}

void WorkerPool::waitForDone()
{
    std::vector<Worker *> idle;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        idle.swap(m_idle);
    }
    // A busy worker drains the queue and ends by itself; an idle one is told to end.
    for (Worker *worker : idle)
        worker->wake.release();
    for (const auto &worker : m_workers)
        worker->thread->wait();
}

} // namespace kestrel::backend
