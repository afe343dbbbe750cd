#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <utility>

namespace kestrel {

namespace detail {

// Logs what escaped a detached task under kestrel.app, naming `context` only while it lives.
void logEscapedFailure(const std::exception_ptr &failure, const QPointer<QObject> &context,
                       const char *contextClass) noexcept;

template <typename T>
QCoro::Task<> awaitAndLog(QCoro::Task<T> task, QPointer<QObject> context, const char *contextClass)
{
    std::exception_ptr escaped;
    try {
        co_await std::move(task);
    } catch (...) {
        escaped = std::current_exception();
    }
    if (escaped)
        logEscapedFailure(escaped, context, contextClass);
}

} // namespace detail

// Lets `task` run on without anyone awaiting it (a button press, a load started from a
// constructor). Its result is dropped; a failure escaping it is logged as a warning under
// kestrel.app, and the program goes on.
//
// `context` is the object the task works for, or null. It is held through a QPointer: the log
// line names it while it lives and says it is gone otherwise, so a context deleted before the task
// ends is never touched. It does not cancel the task: a task that uses its context after an await
// re-checks it itself (or runs as a guardedAction).
template <typename T>
void detach(QCoro::Task<T> task, QObject *context)
{
    const char *contextClass = context ? context->metaObject()->className() : nullptr;
    // Dropping the handle leaves the coroutine running; it frees itself when it ends.
    QCoro::Task<> running = detail::awaitAndLog(std::move(task), QPointer<QObject>(context), contextClass);
    Q_UNUSED(running);
}

} // namespace kestrel
