// Automatic renewal against a stack of its own whose access tokens live 4 seconds and are refused
// 1 second past expiry: the session is renewed before each token expires, requests keep working
// after the first token is refused, a restored expired session is renewed at once, and a session
// revoked elsewhere ends at the next renewal.
#include "tests/platform/auth/auth_test_support.h"

#include "platform/secrets/memory_credential_store.h"
#include "tests/backend/support/http_client.h"
#include "tests/backend/support/private_stack.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace kestrel;
using namespace kestrel::supabase;
using namespace std::chrono_literals;
using Event = AuthChangeEvent;

const QString kPassword = QStringLiteral("short-Passw0rd");
constexpr qint64 kTokenLifetime = 4;
constexpr qint64 kClockSkew = 1;

int dataApiStatus(SupabaseClient &client)
{
    HttpCall call;
    call.path = QStringLiteral("/rest/v1/companies");
    call.encodedQuery = "select=id";
    return test::sendThrough(client, call).status;
}

TEST(AuthShortTokens, RenewsBeforeExpiryAndEndsARevokedSession)
{
    test::PrivateStack stack(QStringLiteral("auth-short-token"),
                             {{QStringLiteral("KESTREL_ACCESS_TOKEN_LIFETIME"), QString::number(kTokenLifetime)},
                              {QStringLiteral("KESTREL_CLOCK_SKEW"), QString::number(kClockSkew)}});
    test::PrivateStackTeardown teardown(stack);
    ASSERT_TRUE(stack.run(QStringLiteral("start")));
    const QString url = stack.value(QStringLiteral("KESTREL_BACKEND_URL"));
    const QByteArray anonKey = stack.value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8();

    secrets::MemoryCredentialStore store;
    auto client = test::makeClient(url, anonKey, &store);
    test::AuthEventRecorder events(client->auth());
    test::await(client->initialize());
    const QString email = test::uniqueEmail(QStringLiteral("short"));
    const Session first = *test::await(client->auth().signUp(email, kPassword)).session;
    ASSERT_EQ(first.expiresIn, kTokenLifetime);

    // A second account whose session is kept but never renewed, to be restored once it has expired.
    secrets::MemoryCredentialStore idleStore;
    auto idle = test::makeClient(url, anonKey, &idleStore, /*autoRefresh=*/false);
    test::await(idle->auth().signUp(test::uniqueEmail(QStringLiteral("idle")), kPassword));
    idle.reset();

    ASSERT_TRUE(events.waitFor(Event::TokenRefreshed, 5, 30s));
    // Each session came before the one it replaced ran out.
    std::optional<Session> previous = first;
    for (const test::RecordedAuthEvent &recorded : events.all()) {
        if (recorded.event != Event::TokenRefreshed)
            continue;
        ASSERT_TRUE(recorded.session);
        EXPECT_LT(recorded.session->expiresAt - recorded.session->expiresIn, previous->expiresAt);
        previous = recorded.session;
    }

    // The server accepts a token until the skew past its expiry; wait until the first one is refused.
    const qint64 refusedFrom = (first.expiresAt + kClockSkew + 1) * 1000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() >= refusedFrom; }, 30000));
    const test::HttpReply withFirstToken =
        test::httpRequest("GET", url + QStringLiteral("/rest/v1/companies?select=id"),
                          {{QByteArray("apikey"), anonKey}, {QByteArray("Authorization"), "Bearer " + first.accessToken.toUtf8()}});
    ASSERT_EQ(withFirstToken.status, 401) << withFirstToken.body.constData();

    EXPECT_EQ(dataApiStatus(*client), 200);
    EXPECT_EQ(test::await(client->auth().getUser()).email, email);
    EXPECT_EQ(events.count(Event::SignedOut), 0);

    // Restoring the long-expired idle session renews it at once, and its requests work.
    auto restored = test::makeClient(url, anonKey, &idleStore);
    test::AuthEventRecorder restoredEvents(restored->auth());
    test::await(restored->initialize());
    ASSERT_TRUE(restoredEvents.waitFor(Event::TokenRefreshed, 1, 10s));
    EXPECT_EQ(restoredEvents.events().first(), Event::InitialSession);
    EXPECT_EQ(dataApiStatus(*restored), 200);

    // Ending every session of the user elsewhere: the next automatic renewal signs out.
    secrets::MemoryCredentialStore otherStore;
    auto other = test::makeClient(url, anonKey, &otherStore, /*autoRefresh=*/false);
    test::await(other->auth().signInWithPassword(email, kPassword));
    test::await(other->auth().signOut(SignOutScope::Global));
    ASSERT_TRUE(events.waitFor(Event::SignedOut, 1, 15s));
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_FALSE(store.contains(client->options().sessionStorageKey));
    EXPECT_EQ(client->gateway().bearerToken(), anonKey);
}

} // namespace
