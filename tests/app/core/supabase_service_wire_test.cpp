// SupabaseService against a loopback server: the direct sign-up when the gateway times out, the
// texts of the account operations, and the payroll step of start-up.
#include "app/back_office/hr_service.h"
#include "app/core/supabase_service.h"
#include "platform/secrets/memory_credential_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/run_task.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace kestrel;
using test::LoopbackHttpServer;
using test::runTask;
using Answer = LoopbackHttpServer::Answer;

// Needs query-encoding: the direct sign-up carries it in its address.
const QByteArray kAnonKey = "anon+key/=";
// Carries a user but no tokens, so a sign-up answered with it yields a user and no session.
const QByteArray kUserJson = R"({"id":"u-1","email":"owner@example.com","aud":"authenticated","role":"authenticated"})";

class SupabaseServiceWireTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    secrets::MemoryCredentialStore store;

    void SetUp() override
    {
        SupabaseService::resetForTesting();
        // Two slashes are added on purpose: the request targets checked below begin with a single
        // one, so the service has to cope with a base address that ends in slashes.
        const QString url = server.url() + QStringLiteral("//");
        // Passed as a raw pointer; the fixture owns the store, and TearDown resets the service
        // while it still exists.
        secrets::CredentialStore *sessions = &store;
        SupabaseService::setClientStart([url, sessions] { return SupabaseService::startClient(url, kAnonKey, sessions); });
        runTask(SupabaseService::initialize());
    }
    void TearDown() override { SupabaseService::resetForTesting(); }

    // The text of the failure, or empty on success.
    static QString failureOf(QCoro::Task<> task)
    {
        // A failure inside the task comes out when runTask waits for it, so this is the place to
        // catch it.
        try {
            runTask(std::move(task));
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        }
        return {};
    }
};

TEST_F(SupabaseServiceWireTest, SignUpPostsDirectlyWhenTheGatewayTimesOut)
{
    // The first answer goes to the client's own sign-up, the second to the direct request that
    // follows the time-out.
    server.setScript({{504, "Gateway Timeout", "text/plain"}, {200, kUserJson}});

    const supabase::AuthResponse response =
        runTask(SupabaseService::signUp(QStringLiteral("owner@example.com"), QStringLiteral("secret-Passw0rd")));

    ASSERT_TRUE(response.user.has_value());
    EXPECT_EQ(response.user->id, QStringLiteral("u-1"));
    EXPECT_FALSE(response.session.has_value());
    // Guards the access to the second request below.
    ASSERT_EQ(server.requests().size(), 2);
    const LoopbackHttpServer::Request &direct = server.requests().at(1);
    EXPECT_EQ(direct.method, "POST");
    // In the address the key is percent-encoded: + becomes %2B, / becomes %2F and = becomes %3D. A
    // bare + could be read as a space. The header checked next carries the key as it is.
    EXPECT_EQ(direct.target, "/auth/v1/signup?apikey=anon%2Bkey%2F%3D");
    EXPECT_EQ(direct.header("apikey"), kAnonKey);
    EXPECT_EQ(direct.header("Content-Type"), "application/json");
    EXPECT_FALSE(direct.hasHeader("Authorization"));
    const QJsonObject body = QJsonDocument::fromJson(direct.body).object();
    EXPECT_EQ(body.value(QStringLiteral("email")).toString(), QStringLiteral("owner@example.com"));
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), QStringLiteral("secret-Passw0rd"));
    // Checked first, because two missing keys would also compare as equal on the next line.
    EXPECT_TRUE(body.contains(QStringLiteral("redirect_to")));
    EXPECT_EQ(body.value(QStringLiteral("email_redirect_to")), body.value(QStringLiteral("redirect_to")));
}

// One row of the table: the answers the server gives in order, the call to make, and the text and
// number of requests that must result.
struct MessageCase {
    const char *name;
    QList<Answer> script;
    std::function<QCoro::Task<>()> operation;
    QString expected;   // the whole text, or with `contains` a part of it; empty: success
    bool contains;
    int requests;
};

// Drops the result of the sign-up, so that the call fits the operation type of MessageCase.
// Failures still pass through the co_await.
QCoro::Task<> signUp()
{
    co_await SupabaseService::signUp(QStringLiteral("owner@example.com"), QStringLiteral("secret-Passw0rd"));
}

QCoro::Task<> repair()
{
    co_await SupabaseService::repairLegacyAccountPassword(QStringLiteral("owner@example.com"), QStringLiteral("id-token"),
                                                          QStringLiteral("secret-Passw0rd"));
}

QCoro::Task<> updatePassword()
{
    co_await SupabaseService::updatePassword(QStringLiteral("new-Passw0rd"));
}

TEST_F(SupabaseServiceWireTest, AccountOperationsFailWithTheirOwnTexts)
{
    // The first two rows show that a time-out is known by its text too: a 502 whose message
    // contains "Gateway Timeout" also leads to a second, direct request. The 400 row lacks that
    // text and stays at one request. For the repair, a 2xx status is not enough: 202 with an error
    // and 204 with an empty body both fail, and only the answer with "ok" passes.
    const QList<MessageCase> cases{
        {"direct sign-up refused", {{504, R"({"msg":"Gateway Timeout"})"}, {422, R"({"msg":"weak password"})"}}, signUp,
         QStringLiteral(R"(Exception: Supabase signup failed (422): {"msg":"weak password"})"), false, 2},
        {"gateway text names the time-out", {{502, R"({"msg":"upstream said Gateway Timeout"})"}, {200, kUserJson}},
         signUp, {}, false, 2},
        {"sign-up answers neither user nor session", {{200, "{}"}}, signUp,
         QStringLiteral("Exception: Sign up failed: no user or session was returned."), false, 1},
        {"other sign-up failures pass unchanged", {{400, R"({"msg":"Signups not allowed"})"}}, signUp,
         QStringLiteral("AuthException(message: Signups not allowed, statusCode: 400"), true, 1},
        {"password update without a recovery session", {}, updatePassword,
         QStringLiteral("Exception: Unable to update password because the recovery session is missing. Open the "
                        "reset link again."),
         false, 0},
        {"repair confirmed", {{200, R"({"ok":true})"}}, repair, {}, false, 1},
        {"repair answered 2xx with an error", {{202, R"({"error":"No legacy account for this address"})"}}, repair,
         QStringLiteral("Exception: No legacy account for this address"), false, 1},
        {"repair answered 2xx without an error", {{204, ""}}, repair,
         QStringLiteral("Exception: Legacy data account repair failed."), false, 1},
        {"repair refused keeps the client's error", {{401, R"({"error":"Invalid identity token"})"}}, repair,
         QStringLiteral("FunctionException("), true, 1},
    };
    for (const MessageCase &row : cases) {
        SCOPED_TRACE(row.name);
        // Called again for each row to reset the service and start a new client, so a session or
        // other state from one row cannot affect the next.
        SetUp();
        server.setScript(row.script);
        // The server lives through the whole loop and keeps its requests, so each row counts only
        // those added since this point.
        const int before = server.requests().size();
        const QString text = failureOf(row.operation());
        // Rows with contains set give just the beginning of a longer text, such as one that goes
        // on after "statusCode: 400".
        if (row.contains)
            EXPECT_TRUE(text.contains(row.expected)) << text.toStdString();
        else
            EXPECT_EQ(text, row.expected);
        // The row without a recovery session expects 0, which shows that the operation fails
        // before anything is sent.
        EXPECT_EQ(server.requests().size() - before, row.requests);
    }
}

TEST_F(SupabaseServiceWireTest, PayrollSyncGivesTheProcedureCountOrZero)
{
    // The count may come as a whole number or as "2.0", which gives 2. Null and a server error
    // both give 0, so the caller sees no exception.
    const QList<std::pair<Answer, int>> cases{
        {{200, "7"}, 7}, {{200, "2.0"}, 2}, {{200, "null"}, 0}, {{500, R"({"message":"boom","code":"XX000"})"}, 0}};
    for (const auto &[answer, expected] : cases) {
        SCOPED_TRACE(answer.body.toStdString());
        server.setScript({answer});
        const int before = server.requests().size();
        EXPECT_EQ(runTask(HrService::syncPayrollExpenses()), expected);
        // The request must have arrived before its target is looked at; the count also rules out a
        // retry after the 500.
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().last().target, "/rest/v1/rpc/create_payroll_expenses");
    }
}

TEST(SupabaseServiceStartTest, PayrollSyncGivesZeroWhenTheBackendCannotStart)
{
    SupabaseService::resetForTesting();
    // The co_return is never reached, but it makes the lambda a coroutine, so the exception
    // travels in the task and is not thrown by the call itself.
    SupabaseService::setClientStart([]() -> QCoro::Task<> { throw std::runtime_error("no backend"); co_return; });
    EXPECT_EQ(runTask(HrService::syncPayrollExpenses()), 0);
    // This test has no fixture to clean up after it, so it removes the failing start function
    // itself.
    SupabaseService::resetForTesting();
}

TEST(SupabaseServiceNameTest, DefaultCompanyNameComesFromTheSuggestionThenTheAddress)
{
    // A suggestion of blanks counts as none. For " sipho @example.com" the part before the @ is
    // trimmed as well, giving "sipho". "@example.com" leaves nothing before the @, so the fixed
    // name is used, as it is when both inputs are empty.
    const QList<std::tuple<QString, QString, QString>> cases{
        {QStringLiteral("  Acme Trading  "), QStringLiteral("owner@example.com"), QStringLiteral("Acme Trading")},
        {QStringLiteral("   "), QStringLiteral(" thandi.m@example.com "), QStringLiteral("thandi.m")},
        {{}, QStringLiteral(" sipho @example.com"), QStringLiteral("sipho")},
        {{}, QStringLiteral("@example.com"), QStringLiteral("My Company")},
        {{}, {}, QStringLiteral("My Company")},
    };
    for (const auto &[suggested, email, expected] : cases)
        EXPECT_EQ(SupabaseService::defaultCompanyName(suggested, email), expected) << email.toStdString();
}

} // namespace
