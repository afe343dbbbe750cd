// The guard of screen actions: busy on while the body runs and off on every ending, no busy change,
// no message and no later step on a screen deleted during a step, and a failure shown as the
// user's sentence.
#include "app/core/app_exception.h"
#include "app/core/screen_action.h"
#include "tests/app/core/log_capture.h"
#include "tests/support/run_task.h"

#include <QCoroTimer>
#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace kestrel {
namespace {

using namespace std::chrono_literals;
using test::runTask;

enum class StepEnd { Returns, ThrowsOwn, ThrowsLibrary, ThrowsForeign };

// A step that ends on a later turn of the event loop, so the screen can go away meanwhile.
QCoro::Task<> stepThat(StepEnd end)
{
    co_await QCoro::sleepFor(0ms);
    if (end == StepEnd::ThrowsOwn)
        throw AppException(QStringLiteral("Quote number taken"));
    if (end == StepEnd::ThrowsLibrary)
        throw std::runtime_error("Connection refused: network unreachable");
    if (end == StepEnd::ThrowsForeign)
        throw 42;
}

struct ActionCase {
    const char *name;
    StepEnd end;
    bool screenClosesDuringStep;
    QStringList events; // after the action ended
    bool detailLogged;
};

void PrintTo(const ActionCase &c, std::ostream *out)
{
    *out << c.name;
}

class GuardedAction : public testing::TestWithParam<ActionCase> {};

TEST_P(GuardedAction, KeepsBusyAndFailuresToALivingScreen)
{
    const ActionCase &c = GetParam();
    test::LogCapture log("kestrel.app");
    QStringList events;
    auto screen = std::make_unique<QObject>();
    QObject *shown = screen.get();
    // Hooks and body reach the screen as a real screen's do (through its pointer), and say so.
    const ScreenHooks hooks{
        .setBusy = [shown, &events](bool busy) {
            events << (busy ? QStringLiteral("busy on") : QStringLiteral("busy off"));
            shown->setProperty("busy", busy);
        },
        .showError = [shown, &events](const QString &sentence) {
            events << QStringLiteral("error: ") + sentence;
            shown->setProperty("error", sentence);
        }};

    QCoro::Task<> action = guardedAction(shown, hooks, [&events, shown, end = c.end](ActionScope &scope) -> QCoro::Task<> {
        try {
            co_await scope.step(stepThat(end));
        } catch (const std::exception &) {
            events << QStringLiteral("body saw a failure");
            throw;
        }
        events << QStringLiteral("after the step");
        shown->setProperty("done", true);
    });
    EXPECT_EQ(events, QStringList{QStringLiteral("busy on")}) << "busy while the step runs";
    if (c.screenClosesDuringStep)
        screen.reset();

    EXPECT_NO_THROW(runTask(std::move(action), 5s)) << "the guard keeps the body's failure";
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(!log.lines().isEmpty(), c.detailLogged);
}

const QString kSomethingWrong = QStringLiteral("Something went wrong. Please try again.");
const QString kUnableToConnect =
    QStringLiteral("Unable to connect right now. Please check your internet connection and try again.");

INSTANTIATE_TEST_SUITE_P(
    Endings, GuardedAction,
    testing::Values(
        ActionCase{"Success", StepEnd::Returns, false, {"busy on", "after the step", "busy off"}, false},
        ActionCase{"OwnFailureShowsItsMessage", StepEnd::ThrowsOwn, false,
                   {"busy on", "body saw a failure", "busy off", "error: Quote number taken"}, true},
        ActionCase{"LibraryFailureShowsTheMappedSentence", StepEnd::ThrowsLibrary, false,
                   {"busy on", "body saw a failure", "busy off", "error: " + kUnableToConnect}, true},
        ActionCase{"ForeignFailureShowsTheGenericSentence", StepEnd::ThrowsForeign, false,
                   {"busy on", "busy off", "error: " + kSomethingWrong}, true},
        ActionCase{"ScreenGoneEndsTheBodyQuietly", StepEnd::Returns, true, {"busy on"}, false},
        ActionCase{"ScreenGoneHidesAFailureButLogsIt", StepEnd::ThrowsOwn, true, {"busy on", "body saw a failure"},
                   true}),
    [](const testing::TestParamInfo<ActionCase> &testCase) { return std::string(testCase.param.name); });

TEST(GuardedActionStart, DoesNothingForAScreenAlreadyGone)
{
    QStringList events;
    const ScreenHooks hooks{.setBusy = [&events](bool) { events << QStringLiteral("busy"); }};
    runTask(guardedAction(nullptr, hooks, [&events](ActionScope &) -> QCoro::Task<> {
        events << QStringLiteral("body");
        co_return;
    }));
    EXPECT_TRUE(events.isEmpty());
}

} // namespace
} // namespace kestrel
