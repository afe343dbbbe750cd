// Server functions against a loopback server: the request as the official client encodes it,
// the answer read by its content type, relay errors and non-2xx answers.
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/platform/rest/function_call.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kestrel::supabase {
namespace {

using test::runTask;
using test::invokeFailure;

// The content type follows the kind of body: objects and arrays go as JSON, text as text/plain,
// bytes as an octet stream, and no body sends no type. A content type given by the caller wins,
// even when its header name is written in lower case.
TEST(FunctionsClient, BodiesAreEncodedAsTheOfficialClientEncodesThem)
{
    test::LoopbackHttpServer server;
    // One answer serves all cases; being text/plain, it reads back as the string "ok".
    server.answer(200, {{"Content-Type", "text/plain"}}, "ok");
    SupabaseClient client(server.url(), "anon-key");

    const struct {
        FunctionBody body;
        HeaderList headers;
        QByteArray method;
        QByteArray contentType;
        QByteArray sent;
    } cases[] = {
        {QJsonObject{{"email", "a@b.c"}}, {}, "POST", "application/json", R"({"email":"a@b.c"})"},
        {QJsonArray{1, 2}, {}, "POST", "application/json", "[1,2]"},
        {FunctionBody::text("plain words"), {}, "POST", "text/plain", "plain words"},
        {FunctionBody::bytes("\x01\x02"), {}, "POST", "application/octet-stream", "\x01\x02"},
        {{}, {}, "POST", "", ""},
        {QJsonObject{{"a", 1}}, {{"content-type", "application/vnd.custom+json"}}, "POST", "application/vnd.custom+json",
         R"({"a":1})"},
        {{}, {}, "GET", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        FunctionInvokeOptions options;
        options.body = c.body;
        options.headers = c.headers;
        options.method = c.method;
        const FunctionResponse response = runTask(client.functions().invoke("echo", options));
        EXPECT_EQ(response.data, QJsonValue("ok"));
        const test::LoopbackHttpServer::Request &sent = server.requests().last();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.target, "/functions/v1/echo");
        EXPECT_EQ(sent.header("Content-Type"), c.contentType);
        EXPECT_EQ(sent.body, c.sent);
        EXPECT_EQ(sent.header("apikey"), "anon-key");
        // No access token provider is set here, so the anon key also serves as the bearer token.
        EXPECT_EQ(sent.header("Authorization"), "Bearer anon-key");
    }
}

// Parameters after the media type are ignored, and a JSON scalar is read as a value, so "42"
// becomes the number 42. Text types and a missing type give a string. For a PDF the data is null,
// and the caller finds the content in the raw body.
TEST(FunctionsClient, AnswersAreReadByTheirContentType)
{
    test::LoopbackHttpServer server;
    SupabaseClient client(server.url(), "anon-key");
    const struct {
        QByteArray contentType;
        QByteArray body;
        QJsonValue data;
    } cases[] = {
        {"application/json; charset=utf-8", R"({"ok":true})", QJsonObject{{"ok", true}}},
        {"application/json", "42", 42},
        {"text/html", "<p>hi</p>", "<p>hi</p>"},
        {"", "bare", "bare"},
        {"application/pdf", "%PDF-1.7", QJsonValue::Null},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contentType.toStdString());
        HeaderList headers;
        // An empty type in the table means that the header is left out, not sent without a value.
        if (!c.contentType.isEmpty())
            headers.append({"Content-Type", c.contentType});
        server.answer(200, headers, c.body);
        const FunctionResponse response = runTask(client.functions().invoke("f"));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.data, c.data);
        // The raw bytes are kept whichever way the data was read.
        EXPECT_EQ(response.body, c.body);
    }
}

TEST(FunctionsClient, RelayErrorsAndNon2xxAnswersFail)
{
    test::LoopbackHttpServer server;
    SupabaseClient client(server.url(), "anon-key");

    // Status and body are those of a success, so the relay header alone must make the call fail.
    server.answer(200, {{"x-relay-error", "true"}, {"Content-Type", "application/json"}}, R"({"ok":true})");
    const FunctionException relay = invokeFailure(client, "f");
    EXPECT_EQ(relay.message(), "Relay Error invoking the Edge Function");

    server.answer(500, {{"Content-Type", "application/json"}, {"sb-error-code", "EDGE_FUNCTION_ERROR"}},
                  R"({"error":"boom"})");
    const FunctionException failed = invokeFailure(client, "f");
    EXPECT_EQ(failed.status(), 500);
    // The body has no code field; the code comes from the sb-error-code header.
    EXPECT_EQ(failed.code(), "EDGE_FUNCTION_ERROR");
    EXPECT_EQ(FunctionsClient::errorBody(failed).value("error").toString(), "boom");
}

} // namespace
} // namespace kestrel::supabase
