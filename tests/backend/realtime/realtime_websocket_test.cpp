// /realtime/v1/websocket against the running stack: the channel protocol in both serializers, and
// postgres_changes delivery under the subscriber's row-level security.
#include "backend/server/core/jwt.h"
#include "tests/backend/realtime/realtime_test_client.h"
#include "tests/backend/support/realtime_table_fixture.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kestrel::test;
namespace jwt = kestrel::backend::jwt;

namespace {

const QString kTable = QStringLiteral("rt_gtest_items");

// Without a filter the key is left out altogether, because the join test compares the echoed entry
// with this object exactly.
QJsonObject binding(const QString &event, const QString &filter = {})
{
    QJsonObject entry{{"event", event}, {"schema", "public"}, {"table", kTable}};
    if (!filter.isEmpty())
        entry.insert("filter", filter);
    return entry;
}

class RealtimeWebsocket : public testing::Test {
protected:
    // Runs once per test suite, not per test. RealtimeSerializers inherits it and forms a suite of
    // its own, so the table setup can run more than once in a process.
    static void SetUpTestSuite() { ensurePublishedOwnerTable(kTable); }

    static QString topic(const QString &name) { return QStringLiteral("realtime:") + name; }
};

class RealtimeSerializers : public RealtimeWebsocket, public testing::WithParamInterface<const char *> {};

// Runs once per vsn with the same expectations, since the client turns both formats into the same
// ChannelMessage. Only the rawText check depends on the format.
TEST_P(RealtimeSerializers, JoinReplyEchoesBindingsThenSubscribesAndHeartbeatsAreAnswered)
{
    const QString vsn = QString::fromLatin1(GetParam());
    RealtimeTestClient client(vsn);
    ASSERT_TRUE(client.openWithKey(StackEnv::get().anonKey));

    const QJsonArray entries{binding("*", "id=eq.1"), binding("INSERT")};
    const auto reply = client.join(topic("room1"), "6", entries, signUserToken(newOwnerId()));
    ASSERT_TRUE(reply);
    // The frame format follows vsn.
    EXPECT_EQ(QJsonDocument::fromJson(reply->rawText.toUtf8()).isArray(), vsn == QLatin1String("2.0.0")) << qPrintable(reply->rawText);
    EXPECT_EQ(reply->topic, topic("room1"));
    EXPECT_EQ(reply->joinRef, QJsonValue("6"));
    EXPECT_EQ(reply->payload.value("status").toString(), "ok");
    const QJsonArray echoed = reply->payload.value("response").toObject().value("postgres_changes").toArray();
    // Has to stop the test on a mismatch, because the loop uses the same index into the entries
    // that were sent.
    ASSERT_EQ(echoed.size(), 2) << qPrintable(reply->rawText);
    for (qsizetype i = 0; i < echoed.size(); ++i) {
        QJsonObject entry = echoed[i].toObject();
        // Taking the id out leaves only what the client sent, so the rest can be compared as a
        // whole.
        const QJsonValue id = entry.take("id");
        // toInteger() falls back to 0 for a number with a fraction, so an id of 2.5 fails the last
        // comparison (2.5 against 0) while 2 passes.
        EXPECT_TRUE(id.isDouble() && id.toDouble() > 0 && id.toDouble() == double(id.toInteger())) << "entry " << i;
        EXPECT_EQ(entry, entries[i].toObject()) << "entry " << i << " must be echoed exactly, without filter:null";
    }

    const auto system = client.takeEvent(topic("room1"), "system");
    ASSERT_TRUE(system);
    // The system message is pushed rather than sent as a reply: it carries the join_ref of the
    // join but a null ref. isNull() is false for a missing key, so the null must really be in the
    // frame.
    EXPECT_EQ(system->joinRef, QJsonValue("6"));
    EXPECT_TRUE(system->ref.isNull());
    EXPECT_EQ(system->payload, (QJsonObject{{"extension", "postgres_changes"}, {"status", "ok"},
                                            {"message", "Subscribed to PostgreSQL"}, {"channel", "room1"}}));

    // A heartbeat belongs to the socket and not to a channel, hence the "phoenix" topic and the
    // null join_ref, which must come back as null.
    client.send(QJsonValue::Null, "12", "phoenix", "heartbeat", {});
    const auto heartbeat = client.takeReply("12");
    ASSERT_TRUE(heartbeat);
    EXPECT_EQ(heartbeat->topic, "phoenix");
    EXPECT_TRUE(heartbeat->joinRef.isNull());
    EXPECT_EQ(heartbeat->payload, (QJsonObject{{"status", "ok"}, {"response", QJsonObject{}}}));
}

INSTANTIATE_TEST_SUITE_P(Vsn, RealtimeSerializers, testing::Values("1.0.0", "2.0.0"));

TEST_F(RealtimeWebsocket, JoinWithABadTokenIsRefusedWithTheReason)
{
    const QByteArray secret = StackEnv::get().jwtSecret;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject claims{{"sub", newOwnerId()}, {"role", "authenticated"}, {"exp", now + 600}};
    // Put together by hand as header, claims and an empty signature after the second dot. Both
    // parts are base64url without padding, as the JWT format requires, so the token is well formed
    // and only lacks a signature.
    const QByteArray unsignedToken = QByteArray(R"({"alg":"none","typ":"JWT"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
                                     '.' + QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + '.';
    const struct {
        const char *name;
        QByteArray token;
    } cases[] = {
        {"expired", signUserToken(newOwnerId(), -3600)},
        {"signed with another secret", jwt::sign(claims, "another-secret-of-at-least-32-characters")},
        {"alg none", unsignedToken},
        {"not a token", "garbage"},
        {"a role that is not ours", jwt::sign({{"role", "postgres"}, {"exp", now + 600}}, secret)},
    };
    RealtimeTestClient client;
    ASSERT_TRUE(client.openWithKey(StackEnv::get().anonKey));
    int ref = 1;
    for (const auto &testCase : cases) {
        // All cases share one socket and one topic, so a refused join must leave the socket usable
        // for the next. The rising ref, 1 to 5, ties each reply to its own case.
        const auto reply = client.join(topic("bad"), QString::number(ref++), {binding("*")}, testCase.token);
        ASSERT_TRUE(reply) << testCase.name;
        EXPECT_EQ(reply->payload.value("status").toString(), "error") << testCase.name;
        EXPECT_TRUE(reply->payload.value("response").toObject().value("reason").toString().startsWith("InvalidJWTToken: "))
            << testCase.name << ": " << qPrintable(reply->rawText);
    }
    // One check after the loop covers all five joins, because a system message that arrived
    // earlier would still be waiting in the queue.
    EXPECT_FALSE(client.takeEvent(topic("bad"), "system", 300)) << "a refused join subscribes to nothing";
}

TEST_F(RealtimeWebsocket, ConnectionsWithoutOurKeyOrOnAnotherPathAreClosed)
{
    const QByteArray foreignKey = jwt::sign({{"role", "anon"}}, "another-secret-of-at-least-32-characters");
    const struct {
        const char *name;
        QString query;
    } cases[] = {
        {"no apikey", "vsn=2.0.0"},
        {"foreign apikey", "vsn=2.0.0&apikey=" + QString::fromUtf8(foreignKey)},
        {"a user token as the key", "vsn=2.0.0&apikey=" + QString::fromUtf8(signUserToken(newOwnerId()))},
        {"unknown vsn", "vsn=9.9.9&apikey=" + QString::fromUtf8(StackEnv::get().anonKey)},
    };
    for (const auto &testCase : cases) {
        RealtimeTestClient client;
        // The result is ignored on purpose: the server may refuse the upgrade or accept it and
        // then close. waitClosed() accepts both, as it only asks for an unconnected socket in the
        // end.
        client.open(testCase.query);
        EXPECT_TRUE(client.waitClosed()) << testCase.name;
    }
}

TEST_F(RealtimeWebsocket, InsertUpdateAndDeleteOfTheFilteredRowArriveInOrderWithTheirPayload)
{
    const QString owner = newOwnerId();
    const qint64 id = freshRowId();
    RealtimeTestClient client;
    ASSERT_TRUE(client.openWithKey(StackEnv::get().anonKey));
    const auto reply = client.join(topic("items"), "1", {binding("*", QStringLiteral("id=eq.%1").arg(id))}, signUserToken(owner));
    ASSERT_TRUE(reply);
    // The server assigns this id in the join reply. Each change must later name it in "ids", which
    // ties the change to the binding that matched.
    const QJsonValue bindingId = reply->payload["response"]["postgres_changes"][0]["id"];
    // Taking the system message first means the subscription is confirmed before any row is
    // written.
    ASSERT_TRUE(client.takeEvent(topic("items"), "system"));

    // The neighbour has the same owner, so only the id filter can keep it out, not a row policy.
    // It is inserted first so that a leak would show up as the first change.
    insertOwnedRow(kTable, id + 1, owner, "neighbour");
    insertOwnedRow(kTable, id, owner, "mine");
    // Touches both rows in one statement, as does the delete below, so the filter has to pick one
    // row out of each. That leaves three changes for the channel: insert, update and delete of the
    // row with this id.
    superuserExec(QStringLiteral("update public.%1 set qty = qty + 1 where id in (%2, %3)").arg(kTable).arg(id).arg(id + 1).toUtf8());
    superuserExec(QStringLiteral("delete from public.%1 where id in (%2, %3)").arg(kTable).arg(id).arg(id + 1).toUtf8());

    QList<QJsonObject> changes;
    for (int i = 0; i < 3; ++i) {
        const auto change = client.takeEvent(topic("items"), "postgres_changes");
        ASSERT_TRUE(change) << "change " << i;
        EXPECT_TRUE(change->ref.isNull());
        EXPECT_EQ(change->payload.value("ids"), QJsonArray{bindingId});
        changes << change->payload.value("data").toObject();
    }
    EXPECT_FALSE(client.takeEvent(topic("items"), "postgres_changes", 500)) << "the neighbour row is filtered out";

    const QJsonArray columns{QJsonObject{{"name", "id"}, {"type", "int8"}}, QJsonObject{{"name", "owner"}, {"type", "uuid"}},
                             QJsonObject{{"name", "label"}, {"type", "text"}}, QJsonObject{{"name", "qty"}, {"type", "int4"}}};
    // The records are compared as whole objects, so an additional or missing column fails the
    // test. qty starts at 1 and the update makes it 2.
    const QJsonObject row{{"id", id}, {"owner", owner}, {"label", "mine"}, {"qty", 1}};
    QJsonObject updated = row;
    updated["qty"] = 2;
    // Undefined stands for an absent key, because value() returns it for a key that is not there.
    // An insert must therefore have no old_record and a delete no record, while the old_record of
    // an update or delete holds the id alone.
    const struct {
        const char *type;
        QJsonValue record;
        QJsonValue oldRecord;
    } expected[] = {
        {"INSERT", row, QJsonValue::Undefined},
        {"UPDATE", updated, QJsonObject{{"id", id}}},
        {"DELETE", QJsonValue::Undefined, QJsonObject{{"id", id}}},
    };
    // Accepts only a time with exactly three fractional digits and a closing Z, so a numeric
    // offset or microseconds would fail.
    const QRegularExpression timestamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
    for (int i = 0; i < 3; ++i) {
        const QJsonObject &data = changes[i];
        EXPECT_EQ(data.value("type").toString(), expected[i].type);
        EXPECT_EQ(data.value("schema").toString(), "public");
        EXPECT_EQ(data.value("table").toString(), kTable);
        EXPECT_TRUE(timestamp.match(data.value("commit_timestamp").toString()).hasMatch());
        EXPECT_EQ(data.value("columns").toArray(), columns);
        EXPECT_EQ(data.value("record"), expected[i].record) << expected[i].type;
        EXPECT_EQ(data.value("old_record"), expected[i].oldRecord) << expected[i].type;
        // The key must be present and null, since a missing one would read as undefined and fail
        // here. The two checks below want their keys to be absent instead.
        EXPECT_TRUE(data.value("errors").isNull());
        EXPECT_FALSE(data.contains("check_record"));
        EXPECT_FALSE(data.contains("id"));
    }
}

// Changes reach one socket in commit order, so a later visible row proves an earlier one was judged.
TEST_F(RealtimeWebsocket, RowsTheSubscribersPoliciesHideNeverArriveAndANewTokenIsRechecked)
{
    const QString owner = newOwnerId();
    const QString stranger = newOwnerId();
    const qint64 id = freshRowId();
    // Covers all the rows this test inserts: for an id of 100 it reads id=in.(100,101,102). Both
    // clients use the same filter, so a difference in what they receive comes from their tokens.
    const QString filter = QStringLiteral("id=in.(%1,%2,%3)").arg(id).arg(id + 1).arg(id + 2);
    RealtimeTestClient strangerClient;
    ASSERT_TRUE(strangerClient.openWithKey(StackEnv::get().anonKey));
    ASSERT_TRUE(strangerClient.join(topic("rls"), "1", {binding("INSERT", filter)}, signUserToken(stranger)));
    RealtimeTestClient anonClient; // no access token: the anonymous key's role, which has no grant
    ASSERT_TRUE(anonClient.openWithKey(StackEnv::get().anonKey));
    ASSERT_TRUE(anonClient.join(topic("rls"), "1", {binding("INSERT", filter)}, {}));

    insertOwnedRow(kTable, id, owner, "owner row");
    insertOwnedRow(kTable, id + 1, stranger, "stranger row");
    const auto strangers = strangerClient.takeEvent(topic("rls"), "postgres_changes");
    ASSERT_TRUE(strangers);
    EXPECT_EQ(strangers->payload["data"]["record"]["id"].toInteger(), id + 1) << "the owner's row must not arrive first";
    EXPECT_FALSE(strangerClient.takeEvent(topic("rls"), "postgres_changes", 300));
    EXPECT_FALSE(anonClient.takeEvent(topic("rls"), "postgres_changes", 300)) << "anon may not select the table";

    // After access_token (which gets no reply) the anonymous socket acts as the owner.
    anonClient.send("1", "2", topic("rls"), "access_token", {{"access_token", QString::fromUtf8(signUserToken(owner))}});
    anonClient.send(QJsonValue::Null, "9", "phoenix", "heartbeat", {}); // answered after the token was taken
    // Frames on one socket are sent in order, so once the heartbeat is answered the new token is
    // in effect and the next insert is judged by it.
    ASSERT_TRUE(anonClient.takeReply("9"));
    insertOwnedRow(kTable, id + 2, owner, "after the new token");
    const auto owners = anonClient.takeEvent(topic("rls"), "postgres_changes");
    ASSERT_TRUE(owners);
    EXPECT_EQ(owners->payload["data"]["record"]["id"].toInteger(), id + 2);
    // Ref "2" belonged to the access_token message, so this confirms that a valid new token is
    // accepted silently.
    EXPECT_FALSE(anonClient.takeReply("2", 100));

    // An invalid token ends the channel with a system error and phx_close.
    anonClient.send("1", "3", topic("rls"), "access_token", {{"access_token", QString::fromUtf8(signUserToken(owner, -3600))}});
    // Matches on the status as well, because the "ok" system message from the join was never taken
    // and may still be queued. takeEvent() would return that older one first.
    const auto error = anonClient.take([](const ChannelMessage &m) {
        return m.event == QLatin1String("system") && m.payload.value("status").toString() == QLatin1String("error");
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->payload.value("extension").toString(), "system");
    const auto close = anonClient.takeEvent(topic("rls"), "phx_close");
    ASSERT_TRUE(close);
    // The close refers to the ref of the join, "1", and not to "3", the ref of the message that
    // caused it.
    EXPECT_EQ(close->ref, QJsonValue("1"));
}

// Another owner may name this company in a filter: the row's own policies still decide, for a delete
// (judged by the row as it was) as much as for an insert or update. anon may not read presence at all.
TEST_F(RealtimeWebsocket, PresenceChangesReachOnlyTheOwnerOfTheCompanyEvenWhenOthersFilterOnIt)
{
    const StorageOwner owner = createOwner(QStringLiteral("presence-owner"));
    const StorageOwner other = createOwner(QStringLiteral("presence-other"));
    const QString member = QString::fromUtf8(superuserQuery(
        "insert into public.team_members (company_id, full_name) values ($1, 'Thabo') returning id", {owner.companyId.toUtf8()}));
    // All three subscribers send this same entry, filtered on the first owner's company, so only
    // their tokens set them apart.
    const QJsonObject entry{{"event", "*"}, {"schema", "public"}, {"table", "companion_presence"},
                            {"filter", "company_id=eq." + owner.companyId}};
    const struct {
        const char *who;
        QByteArray token;
        bool delivered;
    } subscribers[] = {
        {"owner", owner.accessToken, true},
        {"another owner", other.accessToken, false},
        {"anon", {}, false},
    };
    // The clients are held by pointer because a QWebSocket member can be neither copied nor moved.
    // Their order follows subscribers: index 0 is the owner, and the last loop uses one index for
    // both.
    std::vector<std::unique_ptr<RealtimeTestClient>> clients;
    for (const auto &subscriber : subscribers) {
        auto client = std::make_unique<RealtimeTestClient>();
        ASSERT_TRUE(client->openWithKey(StackEnv::get().anonKey));
        ASSERT_TRUE(client->join(topic("fleet_presence_map"), "1", {entry}, subscriber.token)) << subscriber.who;
        clients.push_back(std::move(client));
    }

    const QByteArray id = superuserQuery("insert into public.companion_presence (company_id, member_id, is_clocked_in, lat, lng) "
                                         "values ($1, $2, true, -26.2041, 28.0473) returning id",
                                         {owner.companyId.toUtf8(), member.toUtf8()});
    superuserQuery("update public.companion_presence set lat = -26.1 where id = $1 returning id", {id});
    superuserQuery("delete from public.companion_presence where id = $1 returning id", {id});

    const QStringList types{"INSERT", "UPDATE", "DELETE"};
    // takeEvent() returns the oldest match, so asking for the types in this sequence also checks
    // the order of arrival.
    for (const QString &type : types) {
        const auto change = clients[0]->takeEvent(topic("fleet_presence_map"), "postgres_changes");
        ASSERT_TRUE(change) << type.toStdString();
        EXPECT_EQ(change->payload["data"]["type"].toString(), type);
    }
    for (size_t i = 1; i < clients.size(); ++i) {
        // The owner saw all three, so these were judged already.
        EXPECT_FALSE(clients[i]->takeEvent(topic("fleet_presence_map"), "postgres_changes", 300)) << subscribers[i].who;
    }
}

TEST_F(RealtimeWebsocket, LeaveIsAnsweredAndEndsTheChannelsEvents)
{
    const QString owner = newOwnerId();
    const qint64 id = freshRowId();
    RealtimeTestClient client;
    ASSERT_TRUE(client.openWithKey(StackEnv::get().anonKey));
    // Two channels share one socket, each filtered to a row of its own: "left" watches id and
    // "stays" watches id + 1.
    ASSERT_TRUE(client.join(topic("left"), "1", {binding("INSERT", QStringLiteral("id=eq.%1").arg(id))}, signUserToken(owner)));
    ASSERT_TRUE(client.join(topic("stays"), "2", {binding("INSERT", QStringLiteral("id=eq.%1").arg(id + 1))}, signUserToken(owner)));

    // Carries the join_ref of the channel being left, "1", and a ref of its own, "3", by which the
    // reply is found.
    client.send("1", "3", topic("left"), "phx_leave", {});
    const auto reply = client.takeReply("3");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->topic, topic("left"));
    EXPECT_EQ(reply->payload, (QJsonObject{{"status", "ok"}, {"response", QJsonObject{}}}));

    insertOwnedRow(kTable, id, owner);
    // This row is written second, so when its change arrives on "stays", the earlier row has been
    // dealt with too. That is why a wait of only 100 ms on "left" is enough.
    insertOwnedRow(kTable, id + 1, owner);
    ASSERT_TRUE(client.takeEvent(topic("stays"), "postgres_changes"));
    EXPECT_FALSE(client.takeEvent(topic("left"), "postgres_changes", 100));

    // The socket outlives the channel: a message to the topic that was left still gets a reply,
    // which names the reason instead of being dropped in silence.
    client.send(QJsonValue::Null, "4", topic("left"), "broadcast", {});
    const auto unmatched = client.takeReply("4");
    ASSERT_TRUE(unmatched);
    EXPECT_EQ(unmatched->payload["response"]["reason"].toString(), "unmatched topic");
}

} // namespace
