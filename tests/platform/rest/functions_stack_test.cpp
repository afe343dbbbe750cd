// Server functions on the stack: platform and function errors keep their bodies for the caller.
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/backend/support/stack_env.h"
#include "tests/platform/rest/function_call.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace kestrel::supabase {
namespace {

using test::invokeFailure;
using test::withBody;

// Covers two sources of refusal: the platform, which does not know the function, and a function
// that rejects its input. They put the text under different keys, "message" and "error", so the
// whole body has to reach the caller.
TEST(FunctionsStack, FunctionErrorsKeepTheirBodies)
{
    const test::StackEnv &env = test::StackEnv::get();
    SupabaseClient client(env.backendUrl, env.anonKey);

    const FunctionException unknown = invokeFailure(client, "no-such-function", withBody(QJsonObject{}));
    EXPECT_EQ(unknown.status(), 404);
    EXPECT_EQ(FunctionsClient::errorBody(unknown).value("message").toString(), "Requested function was not found");
    // The exception's text holds the body as raw JSON, so a log line shows the reason too.
    EXPECT_TRUE(unknown.toString().contains(R"("message":"Requested function was not found")"));

    // The first body is not JSON at all; the second is an object with an email but neither of the
    // other two fields.
    const struct {
        FunctionBody body;
        const char *error;
    } refusals[] = {
        {FunctionBody::text("not json"), "Request body must be a JSON object"},
        {QJsonObject{{"email", "a@b.c"}}, "email, password and firebase_id_token are required texts"},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.error);
        const FunctionException error = invokeFailure(client, "repair-legacy-account", withBody(refusal.body));
        EXPECT_EQ(error.status(), 400);
        EXPECT_EQ(FunctionsClient::errorBody(error).value("error").toString(), refusal.error);
    }
}

} // namespace
} // namespace kestrel::supabase
