#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

namespace kestrel {

enum class SignalWait { Emitted, TimedOut, SenderGone };

// Carries the end of one wait to its waiter, who owns it.
class SignalWaitRelay : public QObject {
    Q_OBJECT
public:
    std::optional<SignalWait> outcome;
    // The first end counts.
    void end(SignalWait how)
    {
        if (outcome)
            return;
        outcome = how;
        Q_EMIT ended();
    }

Q_SIGNALS:
    void ended();
};

// Waits for `signal` of `sender`, at most `bound` (a negative bound waits without limit). A bare
// qCoro(sender, signal) never resumes once the sender is destroyed, bound or not, since its timer
// and connection die with the sender; this wait ends with SenderGone instead. It also says
// SenderGone when the sender died between the signal and the resumption, so Emitted means the
// sender is still there.
template <typename Sender, typename Signal>
QCoro::Task<SignalWait> waitForSignal(Sender *sender, Signal signal,
                                      std::chrono::milliseconds bound = std::chrono::milliseconds(-1))
{
    QPointer<Sender> watched(sender);
    if (!watched)
        co_return SignalWait::SenderGone;
    SignalWaitRelay relay;
    QObject::connect(sender, signal, &relay, [&relay] { relay.end(SignalWait::Emitted); });
    QObject::connect(sender, &QObject::destroyed, &relay, [&relay] { relay.end(SignalWait::SenderGone); });
    if (!relay.outcome)
        co_await qCoro(&relay, &SignalWaitRelay::ended, bound);
    if (!watched)
        co_return SignalWait::SenderGone;
    co_return relay.outcome.value_or(SignalWait::TimedOut);
}

} // namespace kestrel
