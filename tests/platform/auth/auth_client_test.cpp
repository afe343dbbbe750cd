// The auth client against the shared stack: sign-up, sign-in, refresh, password change, sign-out,
// restoring a session in a new client, and the order of auth-state events.
#include "tests/platform/auth/auth_test_support.h"

#include "platform/secrets/memory_credential_store.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/backend/support/stack_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace kestrel;
using namespace kestrel::supabase;
using kestrel::test::AuthEventRecorder;
using kestrel::test::StackEnv;
using Event = AuthChangeEvent;

// Shared by the accounts made here, so a second client can sign in as the same user.
const QString kPassword = QStringLiteral("first-Passw0rd");
// Only handed over at sign-up; no test opens it.
const QString kRedirect = QStringLiteral("https://kestrel.example/auth/verify-email");

// Gives each test its own store, client and event recorder on the shared stack. The order of the
// members matters: the client is built from the stack's address and a pointer to the store, and
// the recorder from the client's auth object. Destruction runs the other way, so the store goes
// after the client that was given its address.
class AuthClientTest : public ::testing::Test {
protected:
    const StackEnv &stack = StackEnv::get();
    secrets::MemoryCredentialStore store;
    std::unique_ptr<SupabaseClient> client = newClient(&store);
    AuthEventRecorder recorder{client->auth()};

    // The store stays the caller's. Declare it before the client, as the tests do, so that it is
    // destroyed later.
    std::unique_ptr<SupabaseClient> newClient(secrets::CredentialStore *credentials)
    {
        return test::makeClient(stack.backendUrl, stack.anonKey, credentials);
    }
    AuthClient &auth() { return client->auth(); }

    // Signs a new account up on the fixture's client; its address.
    QString signUpFresh(const QString &tag)
    {
        // Accounts remain on the stack, and a repeated sign-up is refused as user_already_exists,
        // so each call needs a new address.
        const QString email = test::uniqueEmail(tag);
        const AuthResponse response = test::await(auth().signUp(email, kPassword, kRedirect));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(response.session.has_value());
        return email;
    }

    // Reads the store directly instead of asking the auth client, so it shows what a later client
    // would find. No entry gives nullopt; text that is not a JSON object gives an empty object,
    // whose fields then fail the comparisons.
    std::optional<QJsonObject> storedSession()
    {
        const std::optional<QString> text = test::await(store.read(client->options().sessionStorageKey));
        if (!text)
            return std::nullopt;
        return QJsonDocument::fromJson(text->toUtf8()).object();
    }

    // Another client signed in as the same user ends every session of that user on the server.
    void endAllSessionsElsewhere(const QString &email)
    {
        // The separate store keeps this sign-out away from the fixture's one. The fixture's client
        // still holds its session afterwards and has not been told that the server ended it.
        secrets::MemoryCredentialStore otherStore;
        auto other = newClient(&otherStore);
        test::await(other->auth().signInWithPassword(email, kPassword));
        test::await(other->auth().signOut(SignOutScope::Global));
    }
};

TEST_F(AuthClientTest, SignUpOpensASessionThatIsPersistedAndKnownToTheServer)
{
    const QString email = test::uniqueEmail(QStringLiteral("signup"));
    // Signs up directly and not through signUpFresh, since the checks need the response itself.
    const AuthResponse response = test::await(auth().signUp(email, kPassword, kRedirect));

    // Fatal, because both optionals are dereferenced below.
    ASSERT_TRUE(response.session && response.user);
    EXPECT_EQ(response.user->email, email);
    EXPECT_EQ(auth().currentUser()->id, response.user->id);
    EXPECT_GT(response.session->expiresAt, QDateTime::currentSecsSinceEpoch());
    // The gateway must have switched from the anon key to the new access token, or later requests
    // would not run as this user.
    EXPECT_EQ(client->gateway().bearerToken(), response.session->accessToken.toUtf8());

    const std::optional<QJsonObject> stored = storedSession();
    ASSERT_TRUE(stored);
    // The refresh token matters most in the stored copy: without one a stored session is not
    // restored, as a later test shows.
    EXPECT_EQ(stored->value(QStringLiteral("refresh_token")).toString(), response.session->refreshToken);
    EXPECT_EQ(stored->value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(), response.user->id);

    const User user = test::await(auth().getUser());
    EXPECT_EQ(user.id, response.user->id);
    EXPECT_EQ(user.email, email);
}

TEST_F(AuthClientTest, RefusalsCarryTheServersStatusAndCode)
{
    const QString email = signUpFresh(QStringLiteral("refusals"));
    // Signs out first, so that a session found after a refused call could only come from that
    // call.
    test::await(auth().signOut());
    // Signing up and out has already recorded events, so the refusals are measured against this
    // count and not against zero.
    const int eventsBefore = static_cast<int>(recorder.all().size());

    struct Case {
        const char *name;
        // A function and not a task: a QCoro task starts running as soon as it is created, so
        // tasks kept in the table would all start while it was being filled, outside the try
        // block.
        std::function<QCoro::Task<AuthResponse>()> call;
        int status;
        QString code;
    };
    // A wrong password and an unknown address give the same status and code, so a failed sign-in
    // does not tell whether the account exists. A taken address has its own pair.
    const Case cases[] = {
        {"wrong password", [&] { return auth().signInWithPassword(email, QStringLiteral("not-the-password")); }, 400,
         QStringLiteral("invalid_credentials")},
        {"unknown address", [&] { return auth().signInWithPassword(test::uniqueEmail(QStringLiteral("nobody")), kPassword); },
         400, QStringLiteral("invalid_credentials")},
        {"address taken", [&] { return auth().signUp(email, kPassword, kRedirect); }, 422,
         QStringLiteral("user_already_exists")},
    };
    for (const Case &c : cases) {
        // Names the case in failure output, as all cases run through the same assertions.
        SCOPED_TRACE(c.name);
        try {
            test::await(c.call());
            // Reached only when the call succeeds; without it an accepted wrong password would go
            // unnoticed here.
            ADD_FAILURE() << "no exception";
        } catch (const AuthException &error) {
            EXPECT_EQ(error.status(), c.status);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_FALSE(error.message().isEmpty());
            // Callers match on the status in the text form.
            EXPECT_TRUE(error.toString().contains(QStringLiteral("statusCode: %1").arg(c.status))) << qPrintable(error.toString());
        }
        EXPECT_FALSE(auth().currentSession());
    }
    // A refused call must not announce anything to listeners.
    EXPECT_EQ(recorder.all().size(), eventsBefore);
}

TEST_F(AuthClientTest, RefreshRotatesTheTokensAndPersistsTheNewOnes)
{
    signUpFresh(QStringLiteral("refresh"));
    // A copy, because the refresh replaces the session that the client holds.
    const Session before = *auth().currentSession();

    const Session after = test::await(auth().refreshSession());

    EXPECT_NE(after.refreshToken, before.refreshToken);
    EXPECT_EQ(after.user.id, before.user.id);
    EXPECT_EQ(recorder.events().last(), Event::TokenRefreshed);
    // The event, the store and the returned session must carry the same new token. A store left
    // with the old one would hand a used token to the next client.
    EXPECT_EQ(recorder.all().last().session->refreshToken, after.refreshToken);
    EXPECT_EQ(storedSession()->value(QStringLiteral("refresh_token")).toString(), after.refreshToken);
    EXPECT_EQ(test::await(auth().getUser()).id, before.user.id);
}

TEST_F(AuthClientTest, ConcurrentRefreshesShareOneExchange)
{
    signUpFresh(QStringLiteral("concurrent"));

    // A second exchange of the same refresh token would count as reuse and end the session.
    QCoro::Task<Session> first = auth().refreshSession();
    // Both calls are made before either is awaited. The first is already running, so the second
    // has to join its exchange.
    QCoro::Task<Session> second = auth().refreshSession();
    const Session a = test::await(std::move(first));
    const Session b = test::await(std::move(second));

    EXPECT_EQ(a.refreshToken, b.refreshToken);
    // Counted before the next refresh, which is an exchange of its own and would add an event.
    EXPECT_EQ(recorder.count(Event::TokenRefreshed), 1);
    // Succeeds only if the session outlived the two parallel calls.
    EXPECT_NO_THROW(test::await(auth().refreshSession()));
    EXPECT_EQ(recorder.count(Event::SignedOut), 0);
}

TEST_F(AuthClientTest, PasswordChangeReplacesTheOldPassword)
{
    const QString email = signUpFresh(QStringLiteral("password"));
    const QString newPassword = QStringLiteral("second-Passw0rd");

    // Only the password is named, so the other attributes keep their defaults and are not part of
    // the change.
    const User user = test::await(auth().updateUser({.password = newPassword}));

    EXPECT_EQ(user.id, auth().currentUser()->id);
    EXPECT_EQ(recorder.events().last(), Event::UserUpdated);
    // A second client tries the passwords, so the fixture's signed-in session is left alone.
    secrets::MemoryCredentialStore otherStore;
    auto other = newClient(&otherStore);
    // Both halves are needed: the old password must be refused and the new one accepted, or the
    // change could have added a password or done nothing.
    EXPECT_TRUE(test::failureOf(other->auth().signInWithPassword(email, kPassword)).contains(QStringLiteral("invalid_credentials")));
    EXPECT_TRUE(test::await(other->auth().signInWithPassword(email, newPassword)).session.has_value());
}

TEST_F(AuthClientTest, UpdatingWithoutASessionIsASessionMissingFailure)
{
    // Nobody has signed up in this test, so the client has no session to update. The failure text
    // is searched for the name of the exception type.
    const QString failure = test::failureOf(auth().updateUser({.password = kPassword}));
    EXPECT_TRUE(failure.contains(QStringLiteral("AuthSessionMissingException"))) << qPrintable(failure);
}

TEST_F(AuthClientTest, SignOutEndsTheSessionHereAndOnTheServer)
{
    signUpFresh(QStringLiteral("signout"));
    // Copied before the sign-out clears it, because its refresh token is tried again below.
    const Session ended = *auth().currentSession();

    test::await(auth().signOut());

    EXPECT_FALSE(auth().currentSession());
    EXPECT_FALSE(store.contains(client->options().sessionStorageKey));
    // Without a session the gateway goes back to the anon key, so requests go on as an anonymous
    // client.
    EXPECT_EQ(client->gateway().bearerToken(), stack.anonKey);
    EXPECT_EQ(recorder.events().last(), Event::SignedOut);
    // The ended session's refresh token is refused from now on.
    secrets::MemoryCredentialStore staleStore;
    // The signed-out client has no session left to refresh with, so the ended one is written to a
    // new store under the same key. A client that initializes from it takes it for its own and
    // sends the old token.
    test::await(staleStore.write(client->options().sessionStorageKey,
                                    QString::fromUtf8(QJsonDocument(ended.toJson()).toJson())));
    auto stale = newClient(&staleStore);
    test::await(stale->initialize());
    // The status shows that the server refused the token. A client without a session would fail
    // with the session-missing error instead.
    EXPECT_TRUE(test::failureOf(stale->auth().refreshSession()).contains(QStringLiteral("statusCode: 400")));
}

TEST_F(AuthClientTest, SignOutAfterTheServerEndedTheSessionStillClearsIt)
{
    const QString email = signUpFresh(QStringLiteral("gone"));
    endAllSessionsElsewhere(email);

    // The server no longer knows this session. Whatever it answers, the caller must see no
    // exception and the local session must still be cleared.
    EXPECT_NO_THROW(test::await(auth().signOut()));

    EXPECT_FALSE(auth().currentSession());
    EXPECT_FALSE(store.contains(client->options().sessionStorageKey));
    EXPECT_EQ(recorder.events().last(), Event::SignedOut);
}

TEST_F(AuthClientTest, ARefreshTokenRevokedElsewhereSignsOutAtTheNextRefresh)
{
    const QString email = signUpFresh(QStringLiteral("revoked"));
    // The client still holds its session after this and can find out only by asking the server.
    endAllSessionsElsewhere(email);

    try {
        test::await(auth().refreshSession());
        ADD_FAILURE() << "the revoked refresh token was accepted";
    } catch (const AuthException &error) {
        // Any 4xx status counts as a refusal. A server error in the 500s would be another kind of
        // failure and must not pass as one.
        EXPECT_GE(error.status(), 400);
        EXPECT_LT(error.status(), 500);
    }

    // After the refusal every trace has to go: listeners get a sign-out event without a session,
    // and both memory and store are emptied, so the next start does not pick up the dead token.
    EXPECT_EQ(recorder.events().last(), Event::SignedOut);
    EXPECT_FALSE(recorder.all().last().session);
    EXPECT_FALSE(auth().currentSession());
    EXPECT_FALSE(store.contains(client->options().sessionStorageKey));
}

TEST_F(AuthClientTest, ANewClientRestoresTheSessionAndItsTokenWorksOnTheDataApi)
{
    signUpFresh(QStringLiteral("restore"));
    const Session signedIn = *auth().currentSession();
    // Drops the client without signing out, as when a program ends, so the session stays in the
    // store. The fixture's recorder belonged to that client, hence a new one below.
    client.reset();

    auto restored = newClient(&store);
    AuthEventRecorder restoredEvents(restored->auth());
    test::await(restored->initialize());
    // The second call must change nothing: the list below holds a single InitialSession event.
    test::await(restored->initialize());

    ASSERT_EQ(restoredEvents.events(), QList<Event>{Event::InitialSession});
    ASSERT_TRUE(restoredEvents.all().first().session);
    EXPECT_EQ(restoredEvents.all().first().session->user.id, signedIn.user.id);
    // The same access token as before: the session was taken from the store as it stood, without
    // an exchange.
    EXPECT_EQ(restored->auth().currentSession()->accessToken, signedIn.accessToken);

    // Row-level security lets only the owner write and read the row: the request ran as that user.
    HttpCall insert;
    insert.method = "POST";
    insert.path = QStringLiteral("/rest/v1/companies");
    insert.headers = {{QByteArray("Content-Type"), QByteArray("application/json")},
                      {QByteArray("Prefer"), QByteArray("return=representation")}};
    // The row names the restored user as its owner; a request sent as anybody else would be turned
    // away by the row policy.
    insert.body = QJsonDocument(QJsonObject{{QStringLiteral("user_id"), signedIn.user.id},
                                            {QStringLiteral("name"), QStringLiteral("Restored Trading")}})
                      .toJson(QJsonDocument::Compact);
    const HttpAnswer inserted = test::sendThrough(*restored, insert);
    // The body is printed on failure because it holds the server's reason.
    ASSERT_EQ(inserted.status, 201) << inserted.body.constData();

    HttpCall read;
    read.path = QStringLiteral("/rest/v1/companies");
    // Asks for companies without any filter on the user, so the single row expected below is the
    // work of the row policy.
    read.encodedQuery = "select=name,user_id";
    const HttpAnswer rows = test::sendThrough(*restored, read);
    ASSERT_EQ(rows.status, 200) << rows.body.constData();
    const QJsonArray array = QJsonDocument::fromJson(rows.body).array();
    ASSERT_EQ(array.size(), 1);
    EXPECT_EQ(array.first()[QStringLiteral("name")].toString(), QStringLiteral("Restored Trading"));
    EXPECT_EQ(array.first()[QStringLiteral("user_id")].toString(), signedIn.user.id);
}

TEST_F(AuthClientTest, InitializeWithoutAUsableStoredSessionAnnouncesNone)
{
    struct Case {
        const char *name;
        std::optional<QString> stored;
    };
    // The last case is valid JSON with an access token but lacks a refresh token, so it could not
    // be renewed and counts as no session.
    const Case cases[] = {
        {"nothing stored", std::nullopt},
        {"not JSON", QStringLiteral("{truncated")},
        {"no refresh token", QStringLiteral(R"({"access_token":"a.b.c","expires_in":3600,"user":{"id":"x"}})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        secrets::MemoryCredentialStore caseStore;
        // Both clients come from newClient with the same stack settings, so the fixture's key is
        // also the one that the fresh client reads.
        const QString key = client->options().sessionStorageKey;
        if (c.stored)
            test::await(caseStore.write(key, *c.stored));
        auto fresh = newClient(&caseStore);
        AuthEventRecorder events(fresh->auth());

        test::await(fresh->initialize());

        // The event comes even when there is nothing to restore, so a listener can tell that
        // start-up is over and nobody is signed in.
        ASSERT_EQ(events.events(), QList<Event>{Event::InitialSession});
        EXPECT_FALSE(events.all().first().session);
        // Unusable text is removed and not just ignored, so the next start does not meet it again.
        // For the first case the store was empty from the beginning.
        EXPECT_FALSE(caseStore.contains(key));
        EXPECT_EQ(fresh->gateway().bearerToken(), stack.anonKey);
    }
}

TEST_F(AuthClientTest, EventsArriveInTheOrderOfTheChanges)
{
    // Runs before the sign-up, on an empty store, so the first event is an InitialSession without
    // a session.
    test::await(client->initialize());
    signUpFresh(QStringLiteral("events"));
    test::await(auth().refreshSession());
    test::await(auth().updateUser({.data = QJsonObject{{QStringLiteral("display_name"), QStringLiteral("Thandi")}}}));
    test::await(auth().signOut());

    EXPECT_EQ(recorder.events(), (QList<Event>{Event::InitialSession, Event::SignedIn, Event::TokenRefreshed,
                                               Event::UserUpdated, Event::SignedOut}));
    EXPECT_FALSE(recorder.all().first().session);
    // Index 3 is UserUpdated, after InitialSession (0), SignedIn (1) and TokenRefreshed (2). Its
    // session must already carry the changed metadata.
    EXPECT_EQ(recorder.all()[3].session->user.userMetadata.value(QStringLiteral("display_name")).toString(),
              QStringLiteral("Thandi"));
}

} // namespace
