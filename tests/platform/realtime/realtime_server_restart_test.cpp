// A subscribed channel outlives a crash of the backend: the socket reconnects to the same address,
// the channel joins again and changes arrive again. Runs a stack of its own, since it kills the
// backend under it.
#include "platform/supabase/supabase_client.h"
#include "tests/backend/support/private_stack.h"
#include "tests/backend/support/realtime_table_fixture.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

using namespace kestrel::test;
using namespace kestrel::supabase;
using Status = RealtimeChannel::Status;

namespace {

const QString kTable = QStringLiteral("rt_restart_items");

TEST(RealtimeServerRestart, TheChannelRejoinsAndChangesArriveAgain)
{
    PrivateStack stack(QStringLiteral("realtime-restart"));
    PrivateStackTeardown teardown(stack);
    ASSERT_TRUE(stack.run(QStringLiteral("start")));
    const QString backendUrl = stack.value(QStringLiteral("KESTREL_BACKEND_URL"));
    ASSERT_FALSE(backendUrl.isEmpty());
    qputenv("KESTREL_RUN_DIR", stack.runDir().toUtf8()); // the table fixture works on this stack
    ensurePublishedOwnerTable(kTable);

    const QString owner = newOwnerId();
    const QByteArray token = signUserToken(owner, 3600);
    SupabaseClient client(backendUrl, stack.value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8());
    client.gateway().setAccessTokenProvider([token] { return token; });
    QList<qint64> received;
    QList<Status> statuses;
    RealtimeChannel *channel = client.channel(QStringLiteral("restart"));
    channel->onPostgresChanges(PostgresChangeEvent::Insert, "public", kTable, {},
                               [&](const PostgresChangePayload &change) { received << change.newRecord.value("id").toInteger(); });
    channel->subscribe([&](Status status, const QString &) { statuses << status; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.contains(Status::Subscribed); }, 15000));
    insertOwnedRow(kTable, 1, owner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains(1); }, 15000));

    QFile pidFile(stack.runDir() + QStringLiteral("/pids/backend.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t backendPid = pid_t(pidFile.readAll().trimmed().toLongLong());
    ASSERT_GT(backendPid, 0);
    ASSERT_EQ(::kill(backendPid, SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.contains(Status::ChannelError); }, 10000)) << "the lost socket is reported";
    EXPECT_FALSE(client.realtime().isConnected());

    ASSERT_TRUE(stack.run(QStringLiteral("start")));
    ASSERT_EQ(stack.value(QStringLiteral("KESTREL_BACKEND_URL")), backendUrl) << "the restarted backend keeps its port";
    // Reconnect attempts back off to 10 s, so a rejoin comes within a few attempts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.count(Status::Subscribed) == 2; }, 40000));
    EXPECT_EQ(statuses, (QList<Status>{Status::Subscribed, Status::ChannelError, Status::Subscribed}));
    insertOwnedRow(kTable, 2, owner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains(2); }, 15000));
    EXPECT_EQ(received, (QList<qint64>{1, 2}));

    QCoro::waitFor(client.removeChannel(channel));
}

} // namespace
