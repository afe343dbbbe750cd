// The channel protocol against a loopback server the test steers: the join frame, binding ids,
// mismatched replies, join time-outs, unanswered heartbeats and token pushes.
#include "platform/supabase/client_options.h"
#include "platform/supabase/http_gateway.h"
#include "platform/supabase/realtime_client.h"
#include "tests/platform/realtime/fake_realtime_server.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kestrel::supabase;
using kestrel::test::FakeRealtimeServer;
using Status = RealtimeChannel::Status;

namespace {

using namespace std::chrono_literals;

// A rejoin would follow within RealtimeClient::backoff(0), a second.
constexpr int kPastFirstRejoinMs = 1500;

// QJsonDocument parses a document whose top level is an array or an object, so the text is wrapped
// in brackets and the first element taken back out. "[101,102]" is parsed as "[[101,102]]" and
// yields the inner array.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

// The members build on each other in declaration order: the gateway needs the server's URL, and
// the client needs the gateway and the options. Reordering them would hand a constructor something
// not yet built.
class RealtimeProtocol : public testing::Test {
protected:
    // Adds three bindings in a fixed order and subscribes. A delivery is recorded as the binding's
    // index: 0 takes any event on id=eq.1, 1 takes inserts, 2 takes deletes. The list is captured
    // by pointer, so it must outlive the channel's deliveries. Statuses and errors of every
    // channel made here go into the same two lists, so a test with two channels waits for the sum.
    RealtimeChannel *subscribeTodos(const QString &name, QList<int> *deliveries = nullptr)
    {
        RealtimeChannel *channel = realtime.channel(name);
        const struct {
            PostgresChangeEvent event;
            const char *filter;
        } bindings[] = {{PostgresChangeEvent::All, "id=eq.1"}, {PostgresChangeEvent::Insert, ""}, {PostgresChangeEvent::Delete, ""}};
        for (int i = 0; i < 3; ++i) {
            channel->onPostgresChanges(bindings[i].event, "public", "todos", QString::fromLatin1(bindings[i].filter),
                                       [deliveries, i](const PostgresChangePayload &) {
                                           if (deliveries)
                                               *deliveries << i;
                                       });
        }
        channel->subscribe([this](Status status, const QString &error) {
            statuses << status;
            errors << error;
        });
        return channel;
    }
    // Runs the event loop until at least this many statuses have come. More may have arrived by
    // then, so a test that needs the exact sequence compares the list afterwards.
    bool waitForStatuses(qsizetype count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return statuses.size() >= count; }, timeoutMs);
    }

    FakeRealtimeServer server;
    // The key holds characters that may be escaped in a URL, so the join test also shows that it
    // survives the query string.
    HttpGateway gateway{server.projectUrl(), QByteArray("anon+key/=")};
    ClientOptions options;
    RealtimeClient realtime{gateway, options};
    QList<Status> statuses;
    QStringList errors;

    void SetUp() override
    {
        // Differs from the key above, so the join test can tell which of the two went into the
        // payload.
        gateway.setAccessTokenProvider([] { return QByteArray("session-token"); });
    }
};

TEST_F(RealtimeProtocol, TheJoinCarriesTheKeyTheVersionTheBindingsInOrderAndTheSessionToken)
{
    subscribeTodos("room1");
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(statuses, QList<Status>{Status::Subscribed});

    ASSERT_EQ(server.connectionUrls.size(), 1);
    const QUrl url = server.connectionUrls.first();
    EXPECT_EQ(url.path(), "/realtime/v1/websocket");
    const QUrlQuery query(url);
    // Decoded before comparing, so it does not matter which characters the client chose to escape.
    EXPECT_EQ(query.queryItemValue("apikey", QUrl::FullyDecoded), "anon+key/=");
    EXPECT_EQ(query.queryItemValue("vsn"), "2.0.0");

    const auto joins = server.receivedEvents("phx_join");
    ASSERT_EQ(joins.size(), 1);
    // Version 2.0.0 of the Phoenix serializer frames a message as a JSON array rather than an
    // object.
    EXPECT_TRUE(QJsonDocument::fromJson(server.rawFrames.first()).isArray());
    EXPECT_EQ(joins[0].topic, "realtime:room1");
    // A join is its own reference: later frames of the channel quote this value to say which join
    // they belong to.
    EXPECT_EQ(joins[0].joinRef, joins[0].ref);
    // Compared as JSON values, so the order of keys is free but the order of the bindings counts.
    // The two bindings with an empty filter must have no filter key at all.
    EXPECT_EQ(QJsonValue(joins[0].payload), json(R"({"config":{"broadcast":{"ack":false,"self":false},
        "presence":{"key":"","enabled":false},
        "postgres_changes":[{"event":"*","schema":"public","table":"todos","filter":"id=eq.1"},
                            {"event":"INSERT","schema":"public","table":"todos"},
                            {"event":"DELETE","schema":"public","table":"todos"}],
        "private":false},"access_token":"session-token"})"));
}

TEST_F(RealtimeProtocol, ChangesReachTheBindingsNamedInIdsWhoseEventMatches)
{
    QList<int> deliveries;
    subscribeTodos("room1", &deliveries);
    // Frames are handled in the order they come: a change for this channel, pushed after each case,
    // shows that the case's push has been dealt with.
    QList<int> markers;
    subscribeTodos("marker", &markers);
    ASSERT_TRUE(waitForStatuses(2));
    // The join of room1, which was subscribed before the marker channel.
    const QJsonValue joinRef = server.receivedEvents("phx_join").first().joinRef;

    // Ids 101, 102 and 103 stand for bindings 0, 1 and 2. An UPDATE for [101,102] reaches binding
    // 0, which takes any event, but not the insert binding, so {0} is expected. A null join
    // reference is accepted, one from another join is dropped, and the type matches in lower case
    // too.
    const struct {
        const char *name;
        QJsonValue joinRef;
        const char *ids;
        const char *type;
        QList<int> expected;
    } pushes[] = {
        {"two ids, both bindings take inserts", QJsonValue::Null, "[101,102]", "INSERT", {0, 1}},
        {"the insert binding ignores updates", QJsonValue::Null, "[101,102]", "UPDATE", {0}},
        {"only the named ids", QJsonValue::Null, "[103]", "DELETE", {2}},
        {"a named binding of another event", QJsonValue::Null, "[103]", "INSERT", {}},
        {"the current join", joinRef, "[102]", "insert", {1}},
        {"an earlier join", "999", "[101,102,103]", "INSERT", {}},
    };
    const auto change = [](const char *topic, const QJsonValue &ref, const char *ids, const char *type) {
        const QJsonObject data{{"schema", "public"}, {"table", "todos"}, {"commit_timestamp", "2024-01-01T00:00:00.000Z"},
                               {"type", type}, {"columns", json(R"([{"name":"id","type":"int8"}])")},
                               {"record", json(R"({"id":"1"})")}, {"old_record", json(R"({"id":"1"})")}, {"errors", QJsonValue::Null}};
        return PhoenixMessage{ref, QJsonValue::Null, topic, "postgres_changes", {{"ids", json(ids)}, {"data", data}}};
    };
    for (const auto &push : pushes) {
        deliveries.clear();
        markers.clear();
        server.push(change("realtime:room1", push.joinRef, push.ids, push.type));
        server.push(change("realtime:marker", QJsonValue::Null, "[102]", "INSERT"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !markers.isEmpty(); }, 5000)) << push.name;
        EXPECT_EQ(deliveries, push.expected) << push.name;
    }
}

TEST_F(RealtimeProtocol, AJoinReplyThatDoesNotMatchTheBindingsIsAChannelErrorAndTheChannelLeaves)
{
    const struct {
        const char *name;
        // Gets the entries of the join reply and returns the altered list to send. The array is
        // taken by value, so each case edits its own copy.
        std::function<QJsonArray(QJsonArray)> reply;
    } cases[] = {
        {"another filter", [](QJsonArray e) { QJsonObject o = e[0].toObject(); o["filter"] = "id=eq.2"; e[0] = o; return e; }},
        {"filter missing", [](QJsonArray e) { QJsonObject o = e[0].toObject(); o.remove("filter"); e[0] = o; return e; }},
        {"another event", [](QJsonArray e) { QJsonObject o = e[1].toObject(); o["event"] = "UPDATE"; e[1] = o; return e; }},
        {"an entry short", [](QJsonArray e) { e.removeLast(); return e; }},
        {"another table", [](QJsonArray e) { QJsonObject o = e[2].toObject(); o["table"] = "other"; e[2] = o; return e; }},
    };
    for (const auto &testCase : cases) {
        // The cases share one fixture, so the records are emptied first; otherwise the waits and
        // counts below would include the previous case.
        statuses.clear();
        errors.clear();
        server.received.clear();
        server.joinReplyEntries = testCase.reply;
        // The case's name serves as the channel name, which gives each case a topic and a channel
        // of its own.
        RealtimeChannel *channel = subscribeTodos(QString::fromLatin1(testCase.name));
        ASSERT_TRUE(waitForStatuses(2)) << testCase.name;
        // The error comes first and carries the message; Closed follows from the channel leaving.
        EXPECT_EQ(statuses, (QList<Status>{Status::ChannelError, Status::Closed})) << testCase.name;
        EXPECT_EQ(errors.first(), "mismatch between server and client bindings for postgres changes");
        EXPECT_EQ(server.receivedEvents("phx_leave").size(), 1) << testCase.name;
        EXPECT_EQ(channel->state(), RealtimeChannel::State::Closed);
    }
    // Nothing to wait for when it holds: past the first rejoin's back-off, no second join came.
    QTest::qWait(kPastFirstRejoinMs);
    // The received frames were last cleared when the final case began, so the one join is that
    // case's own. A rejoin after that, by whichever channel, would raise the count.
    EXPECT_EQ(server.receivedEvents("phx_join").size(), 1) << "a mismatch is not retried";
}

TEST_F(RealtimeProtocol, AnUnansweredJoinTimesOutLeavesAndIsRetriedWithBackoff)
{
    realtime.setTimeout(300ms);
    server.answerJoins = false;
    subscribeTodos("slow");
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(statuses, QList<Status>{Status::TimedOut});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.receivedEvents("phx_leave").size() == 1; }, 1000));
    // The leave quotes the join that timed out, so the server can tell which attempt is being
    // given up.
    EXPECT_EQ(server.receivedEvents("phx_leave").first().joinRef, server.receivedEvents("phx_join").first().joinRef);

    ASSERT_TRUE(QTest::qWaitFor([&] { return server.receivedEvents("phx_join").size() == 2; }, 3000)) << "retried after a second";
    // The second join has already arrived unanswered, so it times out as well; the third is the
    // first to get a reply. That is why two time-outs are expected before Subscribed.
    server.answerJoins = true;
    // Long enough for the second join's time-out and the back-off that follows it.
    ASSERT_TRUE(waitForStatuses(3, 6000));
    EXPECT_EQ(statuses, (QList<Status>{Status::TimedOut, Status::TimedOut, Status::Subscribed}));
    EXPECT_EQ(server.connectionUrls.size(), 1) << "a channel's retries keep the socket";
}

TEST_F(RealtimeProtocol, AnUnansweredHeartbeatDropsTheSocketAndTheChannelJoinsAgainOnTheNewOne)
{
    realtime.setHeartbeatInterval(200ms);
    server.answerHeartbeats = false;
    subscribeTodos("room1");
    ASSERT_TRUE(waitForStatuses(3, 5000));
    // Only the first three are compared: heartbeats are still unanswered, so another drop may
    // already have been added.
    EXPECT_EQ(statuses.mid(0, 3), (QList<Status>{Status::Subscribed, Status::ChannelError, Status::Subscribed}));
    EXPECT_GE(server.connectionUrls.size(), 2);
    // At most one, not exactly one, because the client may be between two sockets at this moment.
    EXPECT_LE(server.openConnections(), 1) << "the dropped socket is closed";

    statuses.clear();
    server.answerHeartbeats = true;
    // The heartbeat sent before the change may still cost one more drop. After that the socket
    // stays: a heartbeat is only sent when the one before it was answered, so ten in a row on the
    // newest connection show it kept.
    const auto heartbeatsOnNewest = [&] { return server.receivedOn(int(server.connectionUrls.size()) - 1, "heartbeat"); };
    // The last status must be Subscribed too, so the checks below do not run in the middle of a
    // rejoin. Ten heartbeats at 200 ms take about two seconds, well within the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heartbeatsOnNewest() >= 10 && (statuses.isEmpty() || statuses.last() == Status::Subscribed); },
                                10000));
    const QList<Status> oneMoreDrop{Status::ChannelError, Status::Subscribed};
    EXPECT_TRUE(statuses.isEmpty() || statuses == oneMoreDrop) << "answered heartbeats keep the socket";
    EXPECT_EQ(server.openConnections(), 1);
}

TEST_F(RealtimeProtocol, ANewTokenIsPushedOnceToJoinedChannels)
{
    RealtimeChannel *joined = subscribeTodos("joined");
    ASSERT_TRUE(waitForStatuses(1));
    // Created but not joined, so it must not add a push to the count below.
    realtime.channel("never-subscribed");

    // Three calls make two pushes: the first brings a new token, the second repeats it and sends
    // nothing, and the third changes it back to the provider's session token.
    realtime.setAuth("refreshed-token");
    realtime.setAuth("refreshed-token");
    realtime.setAuth(); // back to the gateway's token
    // A join sent after the pushes reaches the server after them.
    subscribeTodos("after");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.receivedEvents("phx_join").size() == 2; }, 2000));
    const auto pushes = server.receivedEvents("access_token");
    ASSERT_EQ(pushes.size(), 2);
    EXPECT_EQ(pushes[0].topic, joined->topic());
    EXPECT_EQ(pushes[0].joinRef, server.receivedEvents("phx_join").first().joinRef);
    EXPECT_EQ(pushes[0].payload, (QJsonObject{{"access_token", "refreshed-token"}}));
    EXPECT_EQ(pushes[1].payload, (QJsonObject{{"access_token", "session-token"}}));
}

} // namespace
