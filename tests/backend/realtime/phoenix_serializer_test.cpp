/*
 * Checks that the serializer picked for a vsn string decodes its wire format into common message
 * fields and encodes them back, and that a malformed frame decodes to an empty result rather than
 * a half-filled message.
 */
#include "backend/server/realtime/phoenix_serializer.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrel::backend;

namespace {

TEST(PhoenixSerializer, ChosenByVsn)
{
    // A missing vsn selects V1, the same as "1.0.0". An unknown one yields a result that tests
    // false, so it has to be checked before it is dereferenced.
    EXPECT_EQ(PhoenixSerializer::forVsn({})->version(), PhoenixSerializer::Version::V1);
    EXPECT_EQ(PhoenixSerializer::forVsn("1.0.0")->version(), PhoenixSerializer::Version::V1);
    EXPECT_EQ(PhoenixSerializer::forVsn("2.0.0")->version(), PhoenixSerializer::Version::V2);
    EXPECT_FALSE(PhoenixSerializer::forVsn("3.0.0"));
}

TEST(PhoenixSerializer, RoundTripsBothFormatsKeepingRefsAsSent)
{
    const PhoenixSerializer v1(PhoenixSerializer::Version::V1);
    const PhoenixSerializer v2(PhoenixSerializer::Version::V2);
    const auto fromObject = v1.decode(R"({"topic":"realtime:room1","event":"phx_join","payload":{"a":1},"ref":"1","join_ref":"1"})");
    const auto fromArray = v2.decode(R"(["6","6","realtime:room1","phx_join",{"a":1}])");
    ASSERT_TRUE(fromObject);
    ASSERT_TRUE(fromArray);
    EXPECT_EQ(fromArray->joinRef, QJsonValue("6"));
    EXPECT_EQ(fromArray->topic, "realtime:room1");
    EXPECT_EQ(fromArray->payload.value("a").toInt(), 1);

    const PhoenixMessage heartbeat{QJsonValue::Null, "12", "phoenix", "phx_reply", {{"status", "ok"}}};
    // V2 can be compared byte for byte because array positions are fixed. The V1 text is parsed
    // again first, so the key order of the object does not matter.
    EXPECT_EQ(v2.encode(heartbeat), QByteArray(R"([null,"12","phoenix","phx_reply",{"status":"ok"}])"));
    const QJsonObject object = QJsonDocument::fromJson(v1.encode(heartbeat)).object();
    EXPECT_TRUE(object.value("join_ref").isNull());
    EXPECT_EQ(object.value("ref"), QJsonValue("12"));
    EXPECT_EQ(object.value("event"), QJsonValue("phx_reply"));
}

TEST(PhoenixSerializer, RefusesMalformedFrames)
{
    const PhoenixSerializer v1(PhoenixSerializer::Version::V1);
    const PhoenixSerializer v2(PhoenixSerializer::Version::V2);
    // The later frames each break one rule: four elements instead of five, an object as join_ref,
    // a number as topic, an array as payload, and an object frame handed to V2.
    for (const char *frame : {"", "not json", "[]", R"(["1","1","t","e"])", R"([{},"1","t","e",{}])", R"(["1","1",3,"e",{}])",
                              R"(["1","1","t","e",[1]])", R"({"topic":"t","event":"e"})"}) {
        EXPECT_FALSE(v2.decode(frame)) << frame;
    }
    EXPECT_FALSE(v1.decode(R"(["1","1","t","e",{}])"));
    EXPECT_FALSE(v1.decode(R"({"topic":1,"event":"e"})"));
}

} // namespace
