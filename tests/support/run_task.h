#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace kestrel::test {

// Runs a task to completion in a nested event loop and rethrows its exception here: QCoro::waitFor
// drops an exception and then never returns. A task still running after `limit` fails the caller
// with std::runtime_error instead of hanging the test.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct State {
        QEventLoop *loop = nullptr;
        bool done = false;
        std::exception_ptr error;
        std::optional<Value> value;
    };
    auto state = std::make_shared<State>();
    auto settle = [](QCoro::Task<T> running, std::shared_ptr<State> shared) -> QCoro::Task<> {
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
        if (shared->loop)
            shared->loop->quit();
    };
    QCoro::Task<> settling = settle(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw std::runtime_error("the task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace kestrel::test
