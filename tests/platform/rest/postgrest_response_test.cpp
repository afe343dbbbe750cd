// How answers become results or PostgrestExceptions, without a server: the official client's rules
// for error bodies, the 404 special cases, counts, scalars and maybe-single.
#include "platform/supabase/postgrest_request.h"
#include "platform/supabase/postgrest_response.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kestrel::supabase {
namespace {

// Builds an answer by hand, so the reading rules can be tested without a network.
HttpAnswer answer(int status, QByteArray body, HeaderList headers = {})
{
    HttpAnswer result;
    result.status = status;
    result.body = std::move(body);
    result.headers = std::move(headers);
    return result;
}

// The default request asks for no count, no single row and no special format. An answer that is
// read without an exception fails the test, and the empty exception returned then lets the
// remaining checks run.
PostgrestException failureOf(const HttpAnswer &reply, const PostgrestRequest &request = {})
{
    try {
        PostgrestResponse::fromAnswer(reply, request);
    } catch (const PostgrestException &error) {
        return error;
    }
    ADD_FAILURE() << "no PostgrestException for status " << reply.status;
    return PostgrestException(QString());
}

TEST(PostgrestResponse, ErrorBodiesKeepEveryFieldOfTheBackend)
{
    const PostgrestException duplicate = failureOf(answer(
        409, R"({"code":"23505","details":"Key (id)=(1) already exists.","hint":null,"message":"duplicate key value violates unique constraint \"t_pkey\""})"));
    EXPECT_EQ(duplicate.status(), 409);
    EXPECT_EQ(duplicate.code(), "23505");
    EXPECT_EQ(duplicate.message(), R"(duplicate key value violates unique constraint "t_pkey")");
    EXPECT_EQ(duplicate.details(), "Key (id)=(1) already exists.");
    // A JSON null reads as an empty string.
    EXPECT_EQ(duplicate.hint(), "");
    EXPECT_TRUE(duplicate.toString().contains(duplicate.message()));

    // A body that is not JSON, such as a proxy's error page, becomes the message as it stands, and
    // the code stays empty.
    const PostgrestException gateway = failureOf(answer(502, "<html>Bad Gateway</html>"));
    EXPECT_EQ(gateway.status(), 502);
    EXPECT_EQ(gateway.message(), "<html>Bad Gateway</html>");
    EXPECT_EQ(gateway.code(), "");
}

// The body decides what a 404 means: "[]" becomes status 200 with an empty array, no body becomes
// 204 with null data, and an error object still fails with its own code.
TEST(PostgrestResponse, NotFoundWithAnArrayOrNothingIsAnEmptySuccess)
{
    const PostgrestResponse array = PostgrestResponse::fromAnswer(answer(404, "[]"), {});
    EXPECT_EQ(array.status, 200);
    EXPECT_EQ(array.data, QJsonValue(QJsonArray()));
    const PostgrestResponse empty = PostgrestResponse::fromAnswer(answer(404, ""), {});
    EXPECT_EQ(empty.status, 204);
    EXPECT_TRUE(empty.data.isNull());
    EXPECT_EQ(failureOf(answer(404, R"({"code":"PGRST202","message":"no function"})")).code(), "PGRST202");
}

TEST(PostgrestResponse, BodiesArriveAsTheServerSentThem)
{
    struct Case {
        const char *body;
        QJsonValue expected;
    };
    // The fourth body is a JSON string whose content looks like JSON. It must come out as the
    // string {"a":1}, parsed once and not a second time, with the spaces around it ignored. An
    // empty body and a literal null both give null.
    const Case cases[] = {
        {"[{\"id\":1}]", QJsonArray{QJsonObject{{"id", 1}}}},
        {"{\"id\":1}", QJsonObject{{"id", 1}}},
        {"42", 42},
        {" \"{\\\"a\\\":1}\" ", QStringLiteral("{\"a\":1}")},
        {"null", QJsonValue::Null},
        {"true", true},
        {"", QJsonValue::Null},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(PostgrestResponse::fromAnswer(answer(200, c.body), {}).data, c.expected);
    }
    // A success status does not help a body that cannot be parsed: it fails with the body as the
    // message.
    EXPECT_EQ(failureOf(answer(200, "not json")).message(), "not json");

    // A request that accepts CSV gets the text back unparsed; under the default request the same
    // body would not be valid JSON.
    PostgrestRequest csv;
    csv.accept = "text/csv";
    EXPECT_EQ(PostgrestResponse::fromAnswer(answer(200, "id\n1\n"), csv).data, QJsonValue("id\n1\n"));
}

// The count is the number after the slash in Content-Range, 42 for "0-1/42". It stays unset when
// the request did not prefer a count, even though the header is there, and when the server gives
// "*" for an unknown total.
TEST(PostgrestResponse, CountIsReadOnlyWhenAskedFor)
{
    const HeaderList range{{"Content-Range", "0-1/42"}};
    PostgrestRequest counted;
    counted.prefer = {"count=exact"};
    EXPECT_EQ(PostgrestResponse::fromAnswer(answer(206, "[]", range), counted).count, 42);
    EXPECT_FALSE(PostgrestResponse::fromAnswer(answer(200, "[]", range), {}).count.has_value());
    EXPECT_FALSE(PostgrestResponse::fromAnswer(answer(200, "[]", {{"Content-Range", "0-1/*"}}), counted).count);
}

// The server answers with an array in each case, and the client does the unwrapping: no rows give
// null, one row gives the bare object, and two rows fail with 406 although the answer itself was a
// 200.
TEST(PostgrestResponse, MaybeSingleUnwrapsOneRowAndRefusesSeveral)
{
    PostgrestRequest maybe;
    maybe.maybeSingle = true;
    EXPECT_TRUE(PostgrestResponse::fromAnswer(answer(200, "[]"), maybe).data.isNull());
    EXPECT_EQ(PostgrestResponse::fromAnswer(answer(200, "[{\"id\":1}]"), maybe).data, QJsonValue(QJsonObject{{"id", 1}}));
    const PostgrestException several = failureOf(answer(200, "[{\"id\":1},{\"id\":2}]"), maybe);
    EXPECT_EQ(several.status(), 406);
    EXPECT_EQ(several.code(), "PGRST116");
    EXPECT_EQ(several.details(), "Results contain 2 rows, application/vnd.pgrst.object+json requires 1 row");
}

// Large answers are parsed away from the caller's thread: the same rows and the same refusals as small ones.
TEST(PostgrestResponse, LargeAnswersReadAsSmallOnes)
{
    const auto rowsText = [](int count) {
        QByteArray text = "[";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"name":"Row \u00e9 )" +
                    QByteArray::number(i) + R"("})";
        return text + "]";
    };
    test::LoopbackHttpServer server;
    SupabaseClient client(server.url(), "anon-key");
    // One size small and one large, so both ways of parsing meet the same three checks.
    for (const int count : {3, 20000}) {
        SCOPED_TRACE(count);
        const QByteArray body = rowsText(count);
        server.answer(200, {{"Content-Type", "application/json"}}, body);
        const PostgrestResponse read = test::runTask(client.from("t").select("*").execute());
        ASSERT_EQ(read.rows().size(), count);
        // Ids start at 0, so with three rows the last name ends in 2.
        EXPECT_EQ(read.rows().last().toObject().value("name").toString(), QStringLiteral("Row \u00e9 %1").arg(count - 1));

        // Without its last byte, the closing bracket, the array is cut short and must be refused.
        server.answer(200, {{"Content-Type", "application/json"}}, body.chopped(1));
        EXPECT_THROW(test::runTask(client.from("t").select("*").execute()), PostgrestException);

        // The body is whole again, so this failure comes from maybeSingle meeting more than one
        // row.
        server.answer(200, {{"Content-Type", "application/json"}}, body);
        EXPECT_THROW(test::runTask(client.from("t").select("*").maybeSingle().execute()), PostgrestException);
    }
}

} // namespace
} // namespace kestrel::supabase
