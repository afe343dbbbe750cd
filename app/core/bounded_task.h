#pragma once

#include "app/core/detach.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace kestrel {

// Tells a bounded wait that the task it watches has finished.
class TaskSettled : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

// Waits for `task` at most `bound`; when the bound runs out, `onTimeout` throws. The task itself is
// not cancelled: it goes on in the background; its late value is dropped, a late failure logged.
template <typename T>
QCoro::Task<T> boundedBy(QCoro::Task<T> task, std::chrono::milliseconds bound, std::function<void()> onTimeout)
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct State {
        bool done = false;
        bool abandoned = false;
        std::exception_ptr error;
        std::optional<Value> value;
        TaskSettled signal;
    };
    auto state = std::make_shared<State>();
    auto watch = [](QCoro::Task<T> running, std::shared_ptr<State> shared) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(running);
                shared->value.emplace();
            } else {
                shared->value.emplace(co_await std::move(running));
            }
        } catch (...) {
            shared->error = std::current_exception();
        }
        shared->done = true;
        Q_EMIT shared->signal.settled();
        // Nobody waits any more: the failure is the detached watcher's to report.
        if (shared->abandoned && shared->error)
            std::rethrow_exception(shared->error);
    };
    detach(watch(std::move(task), state), nullptr);
    if (!state->done)
        co_await qCoro(&state->signal, &TaskSettled::settled, bound);
    if (!state->done) {
        state->abandoned = true;
        onTimeout();
        throw std::runtime_error("timed out");
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace kestrel
