// A wait for a signal ends however its sender ends: the signal, the bound, or the sender deleted
// during the wait (where a bare qCoro wait would never resume).
#include "app/core/signal_wait.h"
#include "tests/support/run_task.h"

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using namespace std::chrono_literals;
using test::runTask;

enum class Sender { Fires, IsDeleted, StaysQuiet, IsGoneBefore };

struct WaitCase {
    const char *name;
    Sender sender;
    std::chrono::milliseconds bound; // negative: none, so only the sender can end the wait
    SignalWait expected;
};

void PrintTo(const WaitCase &c, std::ostream *out)
{
    *out << c.name;
}

class SignalWaitEnds : public testing::TestWithParam<WaitCase> {};

TEST_P(SignalWaitEnds, WithWhatHappenedToTheSender)
{
    const WaitCase &c = GetParam();
    QPointer<QTimer> timer = new QTimer;
    timer->setSingleShot(true);
    if (c.sender == Sender::IsGoneBefore)
        delete timer.data();

    QCoro::Task<SignalWait> waiting = waitForSignal(timer.data(), &QTimer::timeout, c.bound);
    if (c.sender == Sender::Fires)
        timer->start(0);
    if (c.sender == Sender::IsDeleted)
        timer->deleteLater();

    EXPECT_EQ(runTask(std::move(waiting), 5s), c.expected);
    delete timer.data();
}

INSTANTIATE_TEST_SUITE_P(
    Senders, SignalWaitEnds,
    testing::Values(WaitCase{"Emitted", Sender::Fires, -1ms, SignalWait::Emitted},
                    WaitCase{"SenderDeletedDuringTheWait", Sender::IsDeleted, -1ms, SignalWait::SenderGone},
                    WaitCase{"BoundRunsOut", Sender::StaysQuiet, 20ms, SignalWait::TimedOut},
                    WaitCase{"SenderGoneBeforeTheWait", Sender::IsGoneBefore, -1ms, SignalWait::SenderGone}),
    [](const testing::TestParamInfo<WaitCase> &testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace kestrel
