// Tasks nobody awaits: what escapes them is logged under kestrel.app and the program goes on; the
// log names the context while it lives and never touches it once it is gone.
#include "app/core/app_exception.h"
#include "app/core/bounded_task.h"
#include "app/core/detach.h"
#include "tests/app/core/log_capture.h"
#include "tests/support/run_task.h"

#include <QCoroTimer>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using namespace std::chrono_literals;

// Foreign throws an int, which has no what() text to log.
enum class Failure { None, Early, Late, Foreign };

// Fails before its first await (Early) or on a later turn of the event loop; `finished` tells the
// test it ended either way.
QCoro::Task<int> work(Failure failure, bool &finished)
{
    // A QCoro task starts running as soon as it is called, so this exception is already stored in
    // the task before detach receives it.
    if (failure == Failure::Early) {
        finished = true;
        throw AppException(QStringLiteral("Early failure"));
    }
    // Even a sleep of 0 ms suspends until the event loop fires its timer, so the code below runs
    // after the caller has gone on.
    co_await QCoro::sleepFor(0ms);
    finished = true;
    if (failure == Failure::Late)
        throw AppException(QStringLiteral("Late failure"));
    if (failure == Failure::Foreign)
        throw 42;
    co_return 7;
}

struct EscapeCase {
    const char *name;
    Failure failure;
    QString logged; // empty: nothing
};

// GoogleTest finds this through the parameter's namespace and shows the name in place of the raw
// bytes.
void PrintTo(const EscapeCase &c, std::ostream *out)
{
    *out << c.name;
}

class DetachEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(DetachEscape, LogsWhatEscapesAndGoesOn)
{
    const EscapeCase &c = GetParam();
    test::LogCapture log("kestrel.app");
    bool finished = false;
    EXPECT_NO_THROW(detach(work(c.failure, finished), nullptr));
    // Waiting turns the event loop, without which the sleeping task would not resume. It also
    // keeps `finished` alive until the task has written to it through its reference.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    // `finished` is set just before the throw, so one more round of events lets any queued
    // handling of the failure run before the log is read.
    QCoreApplication::processEvents();

    // A task that succeeds leaves no trace: its result, 7, is dropped without a line.
    if (c.logged.isEmpty()) {
        EXPECT_TRUE(log.lines().isEmpty());
        return;
    }
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().front().type, QtWarningMsg);
    // With a null context the sentence names none. What follows the colon is the exception's text
    // form, so an AppException brings its own "Exception: ".
    EXPECT_EQ(log.lines().front().text, QStringLiteral("A background task failed: ") + c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, DetachEscape,
    testing::Values(EscapeCase{"Success", Failure::None, {}},
                    EscapeCase{"FailureBeforeTheFirstAwait", Failure::Early, QStringLiteral("Exception: Early failure")},
                    EscapeCase{"FailureAfterAnAwait", Failure::Late, QStringLiteral("Exception: Late failure")},
                    EscapeCase{"FailureOfNoStdType", Failure::Foreign, QStringLiteral("Unknown error")}),
    [](const testing::TestParamInfo<EscapeCase> &testCase) { return std::string(testCase.param.name); });

TEST(DetachContext, IsNamedWhileItLivesAndOnlySaidGoneAfter)
{
    for (const bool contextDies : {false, true}) {
        SCOPED_TRACE(contextDies);
        test::LogCapture log("kestrel.app");
        auto context = std::make_unique<QObject>();
        context->setObjectName(QStringLiteral("quoteEditor"));
        bool finished = false;
        // Late does not throw until the event loop turns, so the task is still suspended when the
        // context is destroyed below.
        detach(work(Failure::Late, finished), context.get());
        if (contextDies)
            context.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
        QCoreApplication::processEvents();

        ASSERT_EQ(log.lines().size(), 1);
        // The class name appears even after the object is gone, so it has to be taken while the
        // object lives. The object name is shown only for a living context.
        EXPECT_EQ(log.lines().front().text, contextDies
                                                ? QStringLiteral("A background task of QObject (gone by then) failed: "
                                                                 "Exception: Late failure")
                                                : QStringLiteral("A background task of QObject \"quoteEditor\" failed: "
                                                                 "Exception: Late failure"));
    }
}

TEST(BoundedWait, LogsAFailureThatArrivesAfterTheWaiterGaveUp)
{
    test::LogCapture log("kestrel.app");
    bool finished = false;
    // The flag is passed as a parameter because a coroutine keeps its parameters in its own frame,
    // whereas captures stay in the lambda object.
    const auto failLater = [](bool &done) -> QCoro::Task<> {
        co_await QCoro::sleepFor(20ms);
        done = true;
        throw AppException(QStringLiteral("Late failure"));
    };
    // The limit of 0 ms runs out well before the 20 ms sleep, so the callback's exception is what
    // the waiter gets. The task itself is not stopped and fails later.
    EXPECT_THROW(test::runTask(boundedBy(failLater(finished), 0ms,
                                         [] { throw AppException(QStringLiteral("Gave up waiting")); })),
                 AppException);
    EXPECT_TRUE(log.lines().isEmpty()) << "the waiter had its own failure";
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    QCoreApplication::processEvents();

    ASSERT_EQ(log.lines().size(), 1);
    // With no waiter left to receive it, the late failure is logged in the same words as a
    // detached task without a context.
    EXPECT_EQ(log.lines().front().text, QStringLiteral("A background task failed: Exception: Late failure"));
}

} // namespace
} // namespace kestrel
