#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace kestrel {

// Runs `work` on Qt's global thread pool; a coroutine awaits the result with co_await (QCoroFuture),
// which resumes it on its own thread and rethrows what `work` threw. `work` owns copies of what it
// reads, so nothing on the caller's thread can change under it.
template <typename Work>
QFuture<std::invoke_result_t<Work>> runOnWorker(Work work)
{
    using Result = std::invoke_result_t<Work>;
    // QThreadPool takes a copyable callable; the promise is shared with it.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace kestrel
