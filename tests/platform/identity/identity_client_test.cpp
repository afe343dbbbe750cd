// Every operation of the identity client against the stack's identity emulator.
#include "tests/platform/identity/identity_test_support.h"

#include "platform/identity/id_token_claims.h"
#include "platform/secrets/memory_credential_store.h"
#include "tests/backend/support/identity_emulator.h"
#include "tests/backend/support/stack_env.h"

#include <QJsonDocument>
#include <QDateTime>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <functional>

namespace kestrel::identity::test {
namespace {

using kestrel::test::IdentityEmulator;
using kestrel::test::StackEnv;

const QString kPassword = QStringLiteral("secret123");

// The hex digits are lower case, so the whole address is; the sign-up test relies on this when it
// registers the upper-case form and expects this one back.
QString newEmail()
{
    return QStringLiteral("owner-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// Token times are whole seconds: waits until the second the token was issued in is over.
bool waitPastIssueSecond(const QString &idToken)
{
    // A token without an `iat` claim reads as 0 and fails at once instead of waiting. For one
    // issued at second 100, the wait ends when the clock shows 101.
    const qint64 issuedAt = idTokenClaims(idToken).value(QLatin1String("iat")).toInteger();
    return issuedAt > 0 && QTest::qWaitFor([issuedAt] { return QDateTime::currentSecsSinceEpoch() > issuedAt; }, 5000);
}

// Runs each test with one client on an in-memory credential store. Because newClient() always
// hands out clients on that same store, a second client stands for a restart of the program: it
// shares nothing with the first but the saved record.
class IdentityClientTest : public ::testing::Test {
protected:
    void SetUp() override { client = newClient(); }

    std::unique_ptr<IdentityClient> newClient()
    {
        const StackEnv &env = StackEnv::get();
        IdentityOptions options;
        // Falls back to a placeholder when the environment sets no key. The key is also part of
        // the name of the stored record, so persisted() takes it from the client's options and not
        // from the environment.
        options.apiKey = env.identityApiKey.isEmpty() ? QStringLiteral("any-key") : env.identityApiKey;
        options.projectId = env.identityProjectId;
        options.emulatorHost = env.identityEmulatorHost;
        return std::make_unique<IdentityClient>(options, store);
    }

    // The persisted record of the signed-in user, as the next start will read it.
    std::optional<IdentityUser> persisted()
    {
        // Reads the store directly, past the client's own memory, so a test can tell a user that
        // was saved from one that is merely held. The key has to match the one the client writes
        // under.
        const QString key = QStringLiteral("identity-user:%1:%2").arg(client->options().projectId, client->options().apiKey);
        const std::optional<QString> record = runTask(store.read(key));
        return record ? IdentityUser::fromJson(QJsonDocument::fromJson(record->toUtf8()).object()) : std::nullopt;
    }

    // Leaves the client signed in as the new account, which tests that need a signed-out client
    // have to undo.
    IdentityUser signUp(const QString &email)
    {
        return runTask(client->createUserWithEmailAndPassword(email, kPassword));
    }

    // Declared before `client`, so it is destroyed after it; the client is built on this store and
    // must not outlive it.
    secrets::MemoryCredentialStore store;
    std::unique_ptr<IdentityClient> client;
};

TEST_F(IdentityClientTest, SignUpAndSignInKeepTheUser)
{
    AuthEvents events(*client);
    const QString email = newEmail();
    const IdentityUser created = runTask(client->createUserWithEmailAndPassword(email.toUpper(), kPassword));
    EXPECT_FALSE(created.uid.isEmpty());
    EXPECT_EQ(created.email, email); // the provider keeps addresses in lower case
    EXPECT_FALSE(created.emailVerified);
    // A lower bound rather than an exact lifetime, since some seconds pass between the issue of
    // the token and this check.
    EXPECT_GT(QDateTime::currentDateTimeUtc().secsTo(created.expiresAt), 3000);
    EXPECT_EQ(idTokenClaims(created.idToken).value(QLatin1String("sub")).toString(), created.uid);
    EXPECT_EQ(persisted(), created);

    runTask(client->signOut());
    EXPECT_FALSE(client->currentUser().has_value());
    EXPECT_FALSE(persisted().has_value());
    // Asking for a token while signed out is not an error: it gives no value and does not throw.
    EXPECT_EQ(runTask(client->getIdToken()), std::nullopt);

    const IdentityUser signedIn = runTask(client->signInWithEmailAndPassword(email, kPassword));
    EXPECT_EQ(signedIn.uid, created.uid);
    EXPECT_EQ(client->currentUser(), signedIn);
    EXPECT_EQ(persisted(), signedIn);
    // initialize (none), sign-up, sign-out, sign-in.
    EXPECT_EQ(events.uids, (std::vector<QString>{QString(), created.uid, QString(), created.uid}));
}

// The rows share one client and run in order, so the sign-in state a row finds is the one the row
// before it left. Rows that depend on that state set it themselves first.
TEST_F(IdentityClientTest, ProviderRefusalsCarryTheirCodes)
{
    const QString existing = newEmail();
    const QString disabled = newEmail();
    // The account must be created through the client before it can be disabled, because the
    // emulator needs its uid.
    const IdentityUser disabledUser = signUp(disabled);
    ASSERT_TRUE(IdentityEmulator::disableUser(disabledUser.uid));
    signUp(existing);

    // `call` is a function rather than a task so that the request starts only when its row is
    // reached. An empty `serverName` means the exception carries no error name from the provider.
    struct Case {
        const char *name;
        std::function<QCoro::Task<>(IdentityClient &)> call;
        const char *code;
        const char *serverName;
    };
    // The returned lambda is a coroutine that reads its captures through the closure, so the
    // closure must live until the task ends. The `cases` array keeps it alive throughout the loop.
    const auto signIn = [](QString email, QString password) {
        return [email, password](IdentityClient &c) -> QCoro::Task<> { co_await c.signInWithEmailAndPassword(email, password); };
    };
    const auto signUpWith = [](QString email, QString password) {
        return [email, password](IdentityClient &c) -> QCoro::Task<> {
            co_await c.createUserWithEmailAndPassword(email, password);
        };
    };
    const Case cases[] = {
        {"sign-up of a taken address", signUpWith(existing, kPassword), "email-already-in-use", "EMAIL_EXISTS"},
        {"sign-up with five characters", signUpWith(newEmail(), QStringLiteral("12345")), "weak-password", "WEAK_PASSWORD"},
        {"sign-up with a malformed address", signUpWith(QStringLiteral("not-an-address"), kPassword), "invalid-email",
         "INVALID_EMAIL"},
        {"sign-in with a wrong password", signIn(existing, QStringLiteral("wrong-secret")), "wrong-password",
         "INVALID_PASSWORD"},
        {"sign-in of an unknown address", signIn(newEmail(), kPassword), "user-not-found", "EMAIL_NOT_FOUND"},
        {"sign-in of a disabled account", signIn(disabled, kPassword), "user-disabled", "USER_DISABLED"},
        {"sign-in with a malformed address", signIn(QStringLiteral("not-an-address"), kPassword), "invalid-email",
         "INVALID_EMAIL"},
        {"reset mail to an unknown address",
         [](IdentityClient &c) -> QCoro::Task<> { co_await c.sendPasswordResetEmail(newEmail()); }, "user-not-found",
         "EMAIL_NOT_FOUND"},
        {"reset mail with a relative return address",
         [existing](IdentityClient &c) -> QCoro::Task<> {
             ActionCodeSettings settings;
             settings.url = QStringLiteral("/relative");
             co_await c.sendPasswordResetEmail(existing, settings);
         },
         "invalid-continue-uri", "INVALID_CONTINUE_URI"},
        {"weak new password",
         [existing](IdentityClient &c) -> QCoro::Task<> {
             // Signs in first because a password change needs a current user, and the rows before
             // this one do not promise one.
             co_await c.signInWithEmailAndPassword(existing, kPassword);
             co_await c.updatePassword(QStringLiteral("12345"));
         },
         "weak-password", "WEAK_PASSWORD"},
        {"verification mail while signed out",
         [](IdentityClient &c) -> QCoro::Task<> {
             // Signing out here makes the next call fail for want of a user, whatever the earlier
             // rows left behind.
             co_await c.signOut();
             co_await c.sendEmailVerification();
         },
         "no-current-user", ""},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const auto failure = failureOf(row.call(*client));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->code(), QLatin1String(row.code)) << failure->toString().toStdString();
        EXPECT_EQ(failure->serverName(), QLatin1String(row.serverName));
        EXPECT_TRUE(failure->toString().contains(QStringLiteral("(auth/%1)").arg(QLatin1String(row.code))));
    }
}

TEST_F(IdentityClientTest, ReloadSeesTheAddressVerifiedThroughTheMailedLink)
{
    const QString email = newEmail();
    const IdentityUser user = signUp(email);
    // Created after the sign-up, so that event is not recorded and the list can be expected to
    // stay empty to the end.
    AuthEvents events(*client);

    ActionCodeSettings settings;
    settings.url = QStringLiteral("https://kestrel.example/__/auth/handler");
    settings.handleCodeInApp = true;
    settings.iOSBundleId = QStringLiteral("com.example.kestrel");
    settings.androidPackageName = QStringLiteral("com.example.kestrel");
    settings.androidMinimumVersion = QStringLiteral("1");
    runTask(client->sendEmailVerification(settings));
    const QString link = IdentityEmulator::latestOobLink(email, QStringLiteral("VERIFY_EMAIL"));
    ASSERT_FALSE(link.isEmpty());
    // The return address travels as a query value inside the link, so it is looked for in its
    // percent-encoded form.
    EXPECT_TRUE(link.contains(QString::fromLatin1(QUrl::toPercentEncoding(settings.url)))) << link.toStdString();

    // Shows that sending the mail alone verifies nothing; without this check, the later one could
    // pass for an address that was verified from the start.
    EXPECT_FALSE(runTask(client->reload()).emailVerified);
    ASSERT_TRUE(IdentityEmulator::applyOobLink(link));
    const IdentityUser reloaded = runTask(client->reload());
    EXPECT_TRUE(reloaded.emailVerified);
    EXPECT_EQ(reloaded.uid, user.uid);
    EXPECT_TRUE(client->currentUser()->emailVerified);
    EXPECT_TRUE(persisted()->emailVerified);
    EXPECT_TRUE(events.uids.empty()); // the same account: no sign-in event
}

// The client signs out before asking for the mail, so the reset is shown to work without a current
// user. Both passwords are then tried, because a reset that merely added the new one would still
// accept the old.
TEST_F(IdentityClientTest, PasswordResetMailLetsTheOwnerSignInWithTheNewPassword)
{
    const QString email = newEmail();
    signUp(email);
    runTask(client->signOut());
    runTask(client->sendPasswordResetEmail(email));
    ASSERT_TRUE(IdentityEmulator::applyOobLink(IdentityEmulator::latestOobLink(email, QStringLiteral("PASSWORD_RESET")),
                                               QStringLiteral("after-reset-1")));
    EXPECT_EQ(codeOf(client->signInWithEmailAndPassword(email, kPassword)), QLatin1String("wrong-password"));
    EXPECT_EQ(runTask(client->signInWithEmailAndPassword(email, QStringLiteral("after-reset-1"))).email, email);
}

TEST_F(IdentityClientTest, PasswordChangeSwitchesToTheNewTokens)
{
    const QString email = newEmail();
    const IdentityUser before = signUp(email);
    ASSERT_TRUE(waitPastIssueSecond(before.idToken)); // the change revokes tokens issued before its second
    // The call must also replace the client's own tokens, in memory and in the store; otherwise
    // the next request would go out with the revoked one.
    runTask(client->updatePassword(QStringLiteral("changed-secret")));
    EXPECT_NE(client->currentUser()->idToken, before.idToken);
    EXPECT_EQ(persisted(), client->currentUser());
    // The old token is refused now; the client's calls still go through with the new one.
    EXPECT_NO_THROW(runTask(client->reload()));
    // A separate client tries the passwords, so the first keeps its own user in memory. Both write
    // the same stored record, which is why persisted() is compared before this point.
    auto other = newClient();
    EXPECT_EQ(codeOf(other->signInWithEmailAndPassword(email, kPassword)), QLatin1String("wrong-password"));
    EXPECT_EQ(runTask(other->signInWithEmailAndPassword(email, QStringLiteral("changed-secret"))).uid, before.uid);
}

// Expects exactly one event, with an empty uid, since the recorder starts after the sign-up. The
// last sign-in shows that the account is gone at the provider and not just forgotten by the
// client.
TEST_F(IdentityClientTest, DeleteUserRemovesTheAccountAndSignsOut)
{
    const QString email = newEmail();
    const IdentityUser user = signUp(email);
    AuthEvents events(*client);
    runTask(client->deleteUser());
    EXPECT_FALSE(client->currentUser().has_value());
    EXPECT_FALSE(persisted().has_value());
    EXPECT_EQ(events.uids, std::vector<QString>{QString()});
    EXPECT_EQ(codeOf(client->signInWithEmailAndPassword(email, kPassword)), QLatin1String("user-not-found"));
}

TEST_F(IdentityClientTest, IdTokenIsRenewedWhenExpiredOrForced)
{
    const IdentityUser user = signUp(newEmail());
    // A saved record whose token has run out, as after a night with the program closed.
    IdentityUser expired = user;
    // Not a real token, so the renewal can rest only on the saved expiry and the refresh token
    // kept from the sign-up.
    expired.idToken = QStringLiteral("expired-token");
    expired.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-10);
    // Has to come before the write: signing out removes the stored record and would take the
    // expired one with it.
    runTask(client->signOut());
    runTask(store.write(QStringLiteral("identity-user:%1:%2").arg(client->options().projectId, client->options().apiKey),
                               QString::fromUtf8(QJsonDocument(expired.toJson()).toJson())));

    auto restarted = newClient();
    // Called without initialize(), so the client must load the saved record on its own before it
    // can see that the token has run out.
    const std::optional<QString> renewed = runTask(restarted->getIdToken());
    ASSERT_TRUE(renewed.has_value());
    EXPECT_NE(*renewed, expired.idToken);
    EXPECT_EQ(idTokenClaims(*renewed).value(QLatin1String("sub")).toString(), user.uid);
    EXPECT_GT(QDateTime::currentDateTimeUtc().secsTo(restarted->currentUser()->expiresAt), 3000);
    // The first client is still signed out in memory; from here on the checks use the one that
    // restored the user.
    client = std::move(restarted);
    EXPECT_EQ(persisted()->idToken, *renewed);

    // A valid token comes back as it is unless a renewal is forced.
    EXPECT_EQ(runTask(client->getIdToken()), renewed);
    ASSERT_TRUE(waitPastIssueSecond(*renewed)); // tokens minted in the same second are identical
    const std::optional<QString> forced = runTask(client->getIdToken(true));
    ASSERT_TRUE(forced.has_value());
    EXPECT_NE(*forced, *renewed);
}

// Each row changes the account behind the client's back and then makes one call. The code depends
// on the call as well as the change: a deleted account gives "invalid-refresh-token" on renewal
// but "user-token-expired" on reload. In each case the failed call must also clear the user, drop
// the record and send one signed-out event.
TEST_F(IdentityClientTest, AccountRemovedOrDisabledElsewhereEndsTheSignIn)
{
    struct Case {
        const char *name;
        // Goes straight to the emulator, so the client has no way to know of the change until its
        // next request.
        std::function<bool(const QString &uid)> elsewhere;
        std::function<QCoro::Task<>(IdentityClient &)> call;
        const char *code;
    };
    const Case cases[] = {
        {"deleted, then the token is renewed", IdentityEmulator::deleteUser,
         [](IdentityClient &c) -> QCoro::Task<> { co_await c.getIdToken(true); }, "invalid-refresh-token"},
        {"disabled, then reloaded", IdentityEmulator::disableUser,
         [](IdentityClient &c) -> QCoro::Task<> { co_await c.reload(); }, "user-disabled"},
        {"deleted, then reloaded", IdentityEmulator::deleteUser,
         [](IdentityClient &c) -> QCoro::Task<> { co_await c.reload(); }, "user-token-expired"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const IdentityUser user = signUp(newEmail());
        ASSERT_TRUE(row.elsewhere(user.uid));
        // Starts after the row's sign-up, so the single empty uid expected below can only come
        // from the failed call.
        AuthEvents events(*client);
        const auto failure = failureOf(row.call(*client));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->code(), QLatin1String(row.code)) << failure->toString().toStdString();
        EXPECT_FALSE(client->currentUser().has_value());
        EXPECT_FALSE(persisted().has_value());
        EXPECT_EQ(events.uids, std::vector<QString>{QString()});
        // Gives the next row a fresh client. The store was just found empty, so nothing is
        // restored into it.
        client = newClient();
    }
}

TEST_F(IdentityClientTest, RestartRestoresTheSignedInUserAsTheFirstEvent)
{
    const IdentityUser user = signUp(newEmail());
    // Destroys the first client before the second is made, so what the second knows can come only
    // from the store.
    client.reset(); // the program closes

    client = newClient();
    // Connected before initialize(), which is what sends the restored user; a later recorder would
    // miss it.
    AuthEvents events(*client);
    runTask(client->initialize());
    EXPECT_EQ(events.uids, std::vector<QString>{user.uid});
    EXPECT_EQ(client->currentUser(), user);
    // The restored sign-in works against the provider.
    EXPECT_EQ(runTask(client->reload()).email, user.email);
    // The saved token is still valid, so it must come back unchanged: neither the restart nor the
    // reload may renew it.
    EXPECT_EQ(runTask(client->getIdToken()), user.idToken);
}

} // namespace
} // namespace kestrel::identity::test
