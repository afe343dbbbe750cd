#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace kestrel {

// What a screen lends one of its actions; either may be left empty.
struct ScreenHooks {
    // Called with true before the action's first step and with false once it ended, on every path,
    // unless the screen is gone by then.
    std::function<void(bool busy)> setBusy = {};
    // Shows the user's sentence for a failure (a message bar, an error box); never called on a
    // screen that is gone.
    std::function<void(const QString &sentence)> showError = {};
};

// Thrown by ActionScope::step when the screen died during the step. It is no std::exception, so a
// body's own `catch (const std::exception &)` lets it through to guardedAction, which drops it.
struct ScreenGone {};

// Handed to an action's body: awaits its steps and ends the body once the screen is gone.
class ActionScope {
public:
    explicit ActionScope(QObject *screen)
        : m_screen(screen)
    {
    }

    bool alive() const { return !m_screen.isNull(); }

    // Awaits one step of the body; throws ScreenGone when the screen died meanwhile, so the body's
    // later steps, which may touch the screen, never run. The step's own failure passes through.
    template <typename T>
    QCoro::Task<T> step(QCoro::Task<T> task)
    {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            throwIfGone();
        } else {
            T value = co_await std::move(task);
            throwIfGone();
            co_return std::move(value);
        }
    }

private:
    void throwIfGone() const
    {
        if (!alive())
            throw ScreenGone{};
    }

    QPointer<QObject> m_screen;
};

namespace detail {

// Logs the failure's technical detail and, while the screen lives, shows its sentence.
void reportActionFailure(const ActionScope &scope, const char *screenClass, const ScreenHooks &hooks,
                         const std::exception_ptr &failure);

} // namespace detail

// Runs one action of `screen` (a press of Sign In, Send, Next): busy while it runs, then idle
// again on success and failure alike, but no busy change at all on a screen that is gone. `body`
// is called as `body(ActionScope &)` and returns QCoro::Task<>; it awaits through scope.step(),
// so nothing after a step runs on a deleted screen. A failure becomes the user's sentence
// (ErrorHelper) for hooks.showError, its detail goes to kestrel.app; the returned task does not
// rethrow it. Start it with detach(), or co_await it.
template <typename Body>
QCoro::Task<> guardedAction(QObject *screen, ScreenHooks hooks, Body body)
{
    ActionScope scope(screen);
    if (!scope.alive())
        co_return;
    const char *screenClass = screen->metaObject()->className();
    std::exception_ptr failure;
    {
        if (hooks.setBusy)
            hooks.setBusy(true);
        const auto idle = qScopeGuard([&scope, &hooks] {
            if (hooks.setBusy && scope.alive())
                hooks.setBusy(false);
        });
        try {
            co_await body(scope);
        } catch (const ScreenGone &) {
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        detail::reportActionFailure(scope, screenClass, hooks, failure);
}

} // namespace kestrel
