// Channels of the backend client against the running stack: postgres changes under the
// subscriber's row-level security, status callbacks, token updates and refused joins.
#include "platform/supabase/supabase_client.h"
#include "tests/backend/support/realtime_table_fixture.h"
#include "tests/backend/support/stack_env.h"

#include <QCoroTask>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrel::test;
using namespace kestrel::supabase;
using Status = RealtimeChannel::Status;

namespace {

const QString kTable = QStringLiteral("rt_client_items");
// An upper limit, not a pause: the waits end soon after their condition holds.
constexpr int kEventWaitMs = 15000;

// Records what a channel reports, with statuses[i] and errors[i] from the same call. The callback
// holds a pointer to this object, so the log must not be moved once the callback is handed out.
struct StatusLog {
    QList<Status> statuses;
    QStringList errors;

    RealtimeChannel::StatusCallback callback()
    {
        return [this](Status status, const QString &error) {
            statuses << status;
            errors << error;
        };
    }
    // Counts over the whole log, so a status reached before the call satisfies it at once.
    // qWaitFor() runs the event loop meanwhile, which is what lets the callbacks arrive.
    bool waitFor(Status status, int count = 1, int timeoutMs = kEventWaitMs)
    {
        return QTest::qWaitFor([&] { return statuses.count(status) >= count; }, timeoutMs);
    }
};

// "INSERT 42", in arrival order.
struct ChangeLog {
    QList<PostgresChangePayload> changes;

    RealtimeChannel::ChangeCallback callback()
    {
        return [this](const PostgresChangePayload &change) { changes << change; };
    }
    // Ids are given relative to baseId, so expectations hold whatever ids the test was handed:
    // with baseId 500, deleting row 501 reads "DELETE +1". A delete has no new record, so its id
    // comes from the old one.
    QStringList summary(qint64 baseId) const
    {
        QStringList lines;
        for (const PostgresChangePayload &change : changes) {
            const QJsonObject &row = change.eventType == QLatin1String("DELETE") ? change.oldRecord : change.newRecord;
            lines << QStringLiteral("%1 +%2").arg(change.eventType).arg(row.value("id").toInteger() - baseId);
        }
        return lines;
    }
};

// `sql` names the table as %1 and the row id as %2.
void execOnRow(const char *sql, qint64 id)
{
    // arg() fills the lowest-numbered marker left, so the table must be given before the id.
    superuserExec(QString::fromLatin1(sql).arg(kTable).arg(id).toUtf8());
}

// Gives each test its own client against the running stack, while the table is prepared once for
// the suite. The client asks for the token through a callback, so a test signs in, or changes
// user, by assigning sessionToken.
class RealtimeChannelTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ensurePublishedOwnerTable(kTable); }

    void SetUp() override
    {
        client = std::make_unique<SupabaseClient>(StackEnv::get().backendUrl, StackEnv::get().anonKey);
        // Stands in for the auth client's session: empty means signed out (the anonymous key).
        client->gateway().setAccessTokenProvider([this] { return sessionToken; });
    }

    // Declared before client: members are destroyed in reverse order, so the token is still there
    // while the client is torn down.
    QByteArray sessionToken;
    std::unique_ptr<SupabaseClient> client;
};

// One channel carries five listeners, and a fixed run of changes is compared with the exact list
// each should log, so a missing, extra or misordered change fails.
TEST_F(RealtimeChannelTest, InsertUpdateAndDeleteReachTheListenersWhoseEventAndFilterMatch)
{
    const QString owner = newOwnerId();
    const QString stranger = newOwnerId();
    const qint64 x = freshRowId();
    sessionToken = signUserToken(owner);

    // Each listener holds its own log, and its callback points into this array, so the elements
    // must not move after they are registered.
    struct Listener {
        const char *name;
        PostgresChangeEvent event;
        QString filter;
        QStringList expected;
        ChangeLog log;
    } listeners[] = {
        // The stranger's row never arrives, its delete included: that is judged by the row as it was.
        {"every change", PostgresChangeEvent::All, {}, {"INSERT +0", "INSERT +1", "UPDATE +0", "UPDATE +1", "DELETE +0", "DELETE +1", "INSERT +3"}, {}},
        {"every change of x", PostgresChangeEvent::All, QStringLiteral("id=eq.%1").arg(x), {"INSERT +0", "UPDATE +0", "DELETE +0"}, {}},
        {"inserts", PostgresChangeEvent::Insert, {}, {"INSERT +0", "INSERT +1", "INSERT +3"}, {}},
        {"updates of y", PostgresChangeEvent::Update, QStringLiteral("id=eq.%1").arg(x + 1), {"UPDATE +1"}, {}},
        {"deletes", PostgresChangeEvent::Delete, {}, {"DELETE +0", "DELETE +1"}, {}},
    };
    RealtimeChannel *channel = client->channel(QStringLiteral("items"));
    EXPECT_EQ(channel->topic(), "realtime:items");
    // Listeners are added before subscribe(), since the join message carries the list of changes
    // wanted.
    for (Listener &listener : listeners)
        channel->onPostgresChanges(listener.event, "public", kTable, listener.filter, listener.log.callback());
    StatusLog status;
    channel->subscribe(status.callback());
    ASSERT_TRUE(status.waitFor(Status::Subscribed)) << status.errors.join("; ").toStdString();

    // One statement per change, so they arrive in this order; the stranger's insert, update and delete
    // sit in between and must never arrive. The last row is there to come last: once it has, anything
    // that should not have come would have.
    insertOwnedRow(kTable, x, owner, "x");
    insertOwnedRow(kTable, x + 1, owner, "y");
    insertOwnedRow(kTable, x + 2, stranger, "hidden");
    execOnRow("update public.%1 set qty = 2 where id = %2", x);
    execOnRow("update public.%1 set qty = 2 where id = %2", x + 2);
    execOnRow("update public.%1 set qty = 2 where id = %2", x + 1);
    execOnRow("delete from public.%1 where id = %2", x);
    execOnRow("delete from public.%1 where id = %2", x + 2);
    execOnRow("delete from public.%1 where id = %2", x + 1);
    insertOwnedRow(kTable, x + 3, owner, "last");

    // The first listener takes all events and has no filter, so it sees the closing row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listeners[0].log.summary(x).contains("INSERT +3"); }, kEventWaitMs))
        << listeners[0].log.summary(x).join(", ").toStdString();
    for (const Listener &listener : listeners)
        EXPECT_EQ(listener.log.summary(x), listener.expected) << listener.name;
    // A single entry means that no closing, error or rejoin was reported during the changes.
    EXPECT_EQ(status.statuses, QList<Status>{Status::Subscribed});

    // The payload as the official client rewrites it.
    const QList<PostgresChangePayload> &ofX = listeners[1].log.changes;
    ASSERT_EQ(ofX.size(), 3);
    const QJsonObject row{{"id", x}, {"owner", owner}, {"label", "x"}, {"qty", 1}};
    QJsonObject updated = row;
    updated["qty"] = 2;
    // The old record of an update or delete is expected to hold just the id, not the whole former
    // row.
    const QJsonObject key{{"id", x}};
    const struct {
        QString type;
        QJsonObject newRecord;
        QJsonObject oldRecord;
    } expected[] = {{"INSERT", row, {}}, {"UPDATE", updated, key}, {"DELETE", {}, key}};
    const QRegularExpression timestamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
    for (int i = 0; i < 3; ++i) {
        // A working copy, because take() removes the timestamp: its value cannot be known ahead,
        // so it is matched by pattern and the rest compared exactly.
        QJsonObject json = ofX[i].toJson();
        EXPECT_TRUE(timestamp.match(json.take("commit_timestamp").toString()).hasMatch()) << i;
        EXPECT_EQ(json, (QJsonObject{{"schema", "public"}, {"table", kTable}, {"eventType", expected[i].type},
                                     {"new", expected[i].newRecord}, {"old", expected[i].oldRecord}, {"errors", QJsonValue::Null}}))
            << qPrintable(expected[i].type);
    }
}

TEST_F(RealtimeChannelTest, LeavingReportsClosedStopsThatChannelAndTheLastOneClosesTheSocket)
{
    const QString owner = newOwnerId();
    const qint64 x = freshRowId();
    sessionToken = signUserToken(owner);
    ChangeLog leftLog, stayingLog;
    StatusLog leftStatus, stayingStatus;
    // QPointer turns null when the channel is deleted, which is how the deletion is observed
    // further down.
    QPointer<RealtimeChannel> left = client->channel(QStringLiteral("left"));
    left->onPostgresChanges(PostgresChangeEvent::Insert, "public", kTable, QStringLiteral("id=eq.%1").arg(x), leftLog.callback())
        .subscribe(leftStatus.callback());
    QPointer<RealtimeChannel> staying = client->channel(QStringLiteral("staying"));
    staying->onPostgresChanges(PostgresChangeEvent::Insert, "public", kTable, QStringLiteral("id=eq.%1").arg(x + 1), stayingLog.callback())
        .subscribe(stayingStatus.callback());
    ASSERT_TRUE(leftStatus.waitFor(Status::Subscribed));
    ASSERT_TRUE(stayingStatus.waitFor(Status::Subscribed));

    // waitFor() runs the event loop until the removal has finished, so the status and the socket
    // can be checked right after.
    QCoro::waitFor(client->removeChannel(left));
    EXPECT_EQ(leftStatus.statuses, (QList<Status>{Status::Subscribed, Status::Closed}));
    EXPECT_TRUE(client->realtime().isConnected()) << "a channel is still joined";
    EXPECT_NE(client->channel(QStringLiteral("staying")), nullptr);
    EXPECT_EQ(client->channel(QStringLiteral("staying")), staying.data()) << "the same name gives the same channel";

    // The row the left channel had asked for goes in first, so by the time the staying channel
    // gets the second, the first has had its chance to arrive.
    insertOwnedRow(kTable, x, owner);
    insertOwnedRow(kTable, x + 1, owner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stayingLog.changes.isEmpty(); }, kEventWaitMs));
    EXPECT_TRUE(leftLog.changes.isEmpty());
    // Deletion may come after the removal has finished, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.isNull(); }, kEventWaitMs)) << "a removed channel is deleted";

    QCoro::waitFor(client->removeChannel(staying));
    EXPECT_EQ(stayingStatus.statuses, (QList<Status>{Status::Subscribed, Status::Closed}));
    EXPECT_FALSE(client->realtime().isConnected()) << "no channel is left";
}

// Both users' rows pass the filter, so which of them arrive depends on the token the server holds
// at that moment. The same channel must go from the first user's view to the second's without
// rejoining.
TEST_F(RealtimeChannelTest, ANewSessionTokenIsPushedToJoinedChannels)
{
    const QString first = newOwnerId();
    const QString second = newOwnerId();
    const qint64 x = freshRowId();
    sessionToken = signUserToken(first);
    ChangeLog log;
    StatusLog status;
    RealtimeChannel *channel = client->channel(QStringLiteral("token"));
    channel->onPostgresChanges(PostgresChangeEvent::Insert, "public", kTable, QStringLiteral("id=in.(%1,%2,%3)").arg(x).arg(x + 1).arg(x + 2),
                               log.callback())
        .subscribe(status.callback());
    ASSERT_TRUE(status.waitFor(Status::Subscribed));

    // Changes reach one socket in commit order: the first user's row proves the second's was judged.
    insertOwnedRow(kTable, x, second, "not yet visible");
    insertOwnedRow(kTable, x + 1, first, "visible to the first user");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.changes.isEmpty(); }, kEventWaitMs));

    sessionToken = signUserToken(second);
    client->realtime().setAuth();
    // The server reads the socket in order: once a channel joined after the push is in, the push
    // has been applied, and the next change is judged with the second user's token.
    StatusLog probe;
    // The probe listens for no changes; only its join matters.
    client->channel(QStringLiteral("token-probe"))->subscribe(probe.callback());
    ASSERT_TRUE(probe.waitFor(Status::Subscribed));
    insertOwnedRow(kTable, x + 2, second, "visible to the second user");
    // The second user's first row came before the first user's row and was left out, so these two
    // are all there will be.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.changes.size() >= 2; }, kEventWaitMs));
    // Row x is absent: it was judged while the first user's token applied, and the new token does
    // not bring it back.
    EXPECT_EQ(log.summary(x), (QStringList{"INSERT +1", "INSERT +2"}));
    EXPECT_EQ(status.statuses, QList<Status>{Status::Subscribed}) << "the token push needs no rejoin";
}

TEST_F(RealtimeChannelTest, ARefusedJoinIsAChannelErrorWithTheServersReasonAndIsRetried)
{
    sessionToken = signUserToken(newOwnerId());
    StatusLog status;
    RealtimeChannel *channel = client->channel(QStringLiteral("refused"));
    // The filter names an operator that does not exist, so the server refuses the join. The change
    // callback is left empty, as no change is expected.
    channel->onPostgresChanges(PostgresChangeEvent::All, "public", kTable, QStringLiteral("id=bogus.1"), {}).subscribe(status.callback());

    // Waiting for the second error proves the retry, since a single refused join would report just
    // one.
    ASSERT_TRUE(status.waitFor(Status::ChannelError, 2)) << "one error, then a retry after a second";
    EXPECT_FALSE(status.statuses.contains(Status::Subscribed));
    EXPECT_TRUE(status.errors.first().contains("Unable to subscribe to changes")) << status.errors.first().toStdString();

    // Leaving a channel that never joined must still finish and report Closed.
    QCoro::waitFor(client->removeChannel(channel));
    EXPECT_EQ(status.statuses.last(), Status::Closed);
}

} // namespace
