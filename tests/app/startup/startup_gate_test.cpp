// The start-up gate with the backend start replaced: a start that succeeds, one that fails before it
// creates the client, and one that runs out of time after creating it; the start-up root that shows
// a failed start instead of ending the program; and the splash in each state, saved as PNGs.
#include "app/core/app_exception.h"
#include "app/core/supabase_service.h"
#include "app/startup/app_init_gate.h"
#include "app/startup/splash_view.h"
#include "app/startup/startup_root.h"
#include "platform/secrets/memory_credential_store.h"
#include "platform/supabase/single_flight.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QCoroTimer>
#include <QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace kestrel;
using namespace std::chrono_literals;
using Status = AppInitGate::Status;
using test::runTask;

// Every client made here keeps only the address of this store, so it has static lifetime and
// outlasts them all.
secrets::MemoryCredentialStore g_sessions;

// The client library's first step: the client object exists at once.
void createClient()
{
    supabase::ClientOptions options;
    options.credentialStore = &g_sessions;
    SupabaseService::installClient(new supabase::SupabaseClient(QStringLiteral("http://127.0.0.1:9"), "anon", options));
}

// It never suspends, and a QCoro task starts running when it is called, so the client exists and
// the start is over by the time the call returns.
QCoro::Task<> succeedingStart()
{
    createClient();
    co_return;
}

QCoro::Task<> failingStart()
{
    // The pause makes the failure arrive later, through the event loop. That leaves time to see
    // the connecting state, and for a second caller to join the start. No client is created before
    // the throw, so there is nothing to adopt afterwards.
    co_await QCoro::sleepFor(5ms);
    throw AppException(QStringLiteral("The backend is down"));
}

// Holds hanging starts until TearDown lets them end, so none is left suspended when the tests end.
supabase::SingleFlight g_hangingStarts;

QCoro::Task<> hangingStart()
{
    // The client is installed before the wait, which is what makes this start different from a
    // failed one: after a time-out a usable client is left. start() marks the flight as running,
    // so that join() waits until finish() is called.
    createClient();
    g_hangingStarts.start();
    co_await g_hangingStarts.join();
}

// Waits for one emission of `signal`.
template <typename Signal>
QCoro::Task<> emitted(StartupRoot *sender, Signal signal)
{
    co_await qCoro(sender, signal);
}

void savePng(QWidget &widget, const QString &name)
{
    widget.resize(900, 640);
    widget.show();
    QCoreApplication::processEvents();
    widget.grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
}

class StartupGateTest : public ::testing::Test {
protected:
    // `waits` records the pauses the gate asked for between attempts, and `starts` counts how
    // often the client start was called, failed calls included.
    QList<std::chrono::milliseconds> waits;
    int starts = 0;

    void SetUp() override
    {
        SupabaseService::resetForTesting();
        // Notes the length that was asked for but sleeps only 5 ms, so a test can check pauses of
        // seconds without sitting through them. The lambda holds the fixture's address, so
        // TearDown must replace it before the fixture goes.
        AppInitGate::setWait([this](std::chrono::milliseconds length) -> QCoro::Task<> {
            waits.append(length);
            co_await QCoro::sleepFor(5ms);
        });
    }
    void TearDown() override
    {
        // Only a test that used hangingStart() has a flight running here. It is finished, and the
        // posted events are delivered, before the service is reset, so that the suspended start
        // can end first.
        if (g_hangingStarts.running()) {
            g_hangingStarts.finish(nullptr);
            QCoreApplication::sendPostedEvents();
        }
        AppInitGate::setWait({});
        SupabaseService::resetForTesting();
    }

    void useStart(QCoro::Task<> (*start)())
    {
        SupabaseService::setClientStart([this, start] {
            // Counted before the start runs, so an attempt that throws is included. Calling
            // useStart() again swaps the start but keeps the count, which therefore runs on
            // through the whole test.
            ++starts;
            return start();
        });
    }

    std::unique_ptr<AppInitGate> makeGate(bool configured = true)
    {
        return std::make_unique<AppInitGate>([] { return new QLabel(QStringLiteral("the application")); },
                                             QStringLiteral("Kestrel SA"), configured);
    }

    // Runs the event loop until the gate reaches `status`; false when it does not within 5 s.
    static bool waitForStatus(AppInitGate &gate, Status status)
    {
        // A status already reached emits no further signal, so waiting without this check could
        // hang until the time-out.
        if (gate.status() == status)
            return true;
        // The gate and the status are passed as parameters, which the coroutine copies into its
        // frame; captures would live in the lambda object instead. The loop checks again after
        // each signal because the gate may pass through other states on its way.
        runTask([](AppInitGate *watched, Status wanted) -> QCoro::Task<> {
            while (watched->status() != wanted)
                co_await qCoro(watched, &AppInitGate::statusChanged);
        }(&gate, status), 5s);
        return gate.status() == status;
    }
};

TEST_F(StartupGateTest, ABackendStartedBeforeShowsTheApplicationAtOnce)
{
    useStart(succeedingStart);
    runTask(SupabaseService::initialize());

    auto gate = makeGate();

    // Read without running the event loop: with the backend already up, the gate is ready when its
    // constructor returns, and `starts` stays at the one call made before.
    EXPECT_EQ(gate->status(), Status::Ready);
    ASSERT_NE(gate->frame(), nullptr);
    EXPECT_EQ(starts, 1);
}

TEST_F(StartupGateTest, AFailingStartIsTriedThreeTimesThenShowsTheErrorAndRetryTriesThreeMore)
{
    useStart(failingStart);
    auto gate = makeGate();
    EXPECT_EQ(gate->status(), Status::Connecting);
    EXPECT_EQ(gate->splash()->content().message, QStringLiteral("Connecting…"));
    savePng(*gate, QStringLiteral("splash_connecting.png"));

    ASSERT_TRUE(waitForStatus(*gate, Status::Error));
    EXPECT_EQ(starts, 3);
    // Three attempts have two pauses between them, 1 s and then 2 s. No pause follows the third
    // failure, as the gate goes straight to the error.
    EXPECT_EQ(waits, (QList<std::chrono::milliseconds>{1000ms, 2000ms}));
    EXPECT_EQ(gate->errorText(), QStringLiteral("Exception: The backend is down"));
    const SplashContent shown = gate->splash()->content();
    EXPECT_EQ(shown.message, QStringLiteral("Could not connect to the server."));
    EXPECT_EQ(shown.detail, QStringLiteral("Exception: The backend is down"));
    EXPECT_TRUE(shown.retry);
    EXPECT_EQ(gate->frame(), nullptr) << "no screen is built before the backend runs";
    savePng(*gate, QStringLiteral("splash_error.png"));

    auto *retry = gate->splash()->findChild<QPushButton *>(QStringLiteral("splashRetry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    // The retry is a full new series: three more attempts make 6 starts, and two more pauses make
    // 4. The same button is clicked once more below, so the splash must keep it alive through the
    // retry.
    retry->click();
    EXPECT_EQ(gate->status(), Status::Connecting);
    ASSERT_TRUE(waitForStatus(*gate, Status::Error));
    EXPECT_EQ(starts, 6);
    EXPECT_EQ(waits.size(), 4);

    // The gate looks up the start anew for each attempt, so replacing it while the error is shown
    // is enough for the next click to succeed.
    useStart(succeedingStart);
    retry->click();
    ASSERT_TRUE(waitForStatus(*gate, Status::Ready));
    EXPECT_NE(gate->frame(), nullptr);
}

TEST_F(StartupGateTest, AStartThatTimedOutAfterCreatingTheClientIsAdopted)
{
    useStart(hangingStart);
    // Cuts the wait to 50 ms so that the test runs quickly. The expected message names 12 s
    // whatever bound is set.
    SupabaseService::setStartBound(50ms);
    QString failure;
    try {
        runTask(SupabaseService::initialize());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    EXPECT_TRUE(failure.contains(QStringLiteral("Supabase init timed out after 12s"))) << failure.toStdString();

    auto gate = makeGate();

    // The hanging start had already installed its client, so the gate takes that one and is ready
    // at once. A count still at 1 shows that no second start was made.
    EXPECT_EQ(gate->status(), Status::Ready);
    EXPECT_EQ(starts, 1);
    EXPECT_NO_THROW(SupabaseService::client());
}

TEST_F(StartupGateTest, CallersDuringAStartShareItAndAFailedStartIsBegunAfresh)
{
    useStart(failingStart);
    // Both calls wait on the one start in progress.
    auto first = SupabaseService::initialize();
    // Calling initialize() already ran the start up to its first suspension, so it is in progress
    // here although nothing has awaited it. Both tasks must exist before runTask() turns the event
    // loop, or the second call could find the first start finished. The one failure reaches both.
    auto second = SupabaseService::ensureInitialized();
    EXPECT_THROW(runTask(std::move(first)), AppException);
    EXPECT_THROW(runTask(std::move(second)), AppException);
    EXPECT_EQ(starts, 1);

    useStart(succeedingStart);
    runTask(SupabaseService::initialize());
    // The failure is not kept as the lasting result: the next call makes a second start, and that
    // one succeeds.
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(SupabaseService::isStarted());
}

TEST_F(StartupGateTest, ABuildWithoutBackendSettingsShowsTheNotConfiguredSplash)
{
    useStart(succeedingStart);
    auto gate = makeGate(false);
    // The start would succeed if it were called, so a count of 0 shows that the gate does not even
    // try. Retrying could not help either, hence no retry button.
    EXPECT_EQ(gate->status(), Status::NotConfigured);
    EXPECT_TRUE(gate->splash()->content().message.startsWith(QStringLiteral("App is not configured.\n")));
    EXPECT_FALSE(gate->splash()->content().retry);
    EXPECT_EQ(starts, 0);
    savePng(*gate, QStringLiteral("splash_not_configured.png"));
}

TEST_F(StartupGateTest, AFailedStartUpIsShownWithRetryInsteadOfEndingTheProgram)
{
    int runs = 0;
    bool fail = true;
    // The start function refers to `runs` and `fail`, so both are declared before the root and
    // outlive it. Changing `fail` later alters what the next run does.
    StartupRoot root(
        [&]() -> QCoro::Task<> {
            ++runs;
            co_await QCoro::sleepFor(5ms);
            if (fail)
                throw std::runtime_error("The secret service refused \"identity-user\"");
        },
        [] { return new QLabel(QStringLiteral("the application")); });
    EXPECT_EQ(root.splash()->content().message, QStringLiteral("Connecting…"));

    // Waiting for the signal after construction works only because the start sleeps 5 ms before it
    // throws. A start that failed at once would have emitted `failed` before anyone listened. The
    // wait for `started` below relies on the same pause.
    runTask(emitted(&root, &StartupRoot::failed), 5s);
    EXPECT_EQ(root.root(), nullptr);
    EXPECT_EQ(root.splash()->content().detail, QStringLiteral("The secret service refused \"identity-user\""));
    savePng(root, QStringLiteral("splash_start_failed.png"));

    fail = false;
    Q_EMIT root.splash()->retryRequested();
    runTask(emitted(&root, &StartupRoot::started), 5s);
    EXPECT_EQ(runs, 2);
    ASSERT_NE(root.root(), nullptr);
}

} // namespace
