// AuthService against the identity emulator and the stand-in backend of the shared stack.
#include "app/core/app_exception.h"
#include "app/core/build_settings.h"
#include "app/core/error_helper.h"
#include "app/core/identity_provider.h"
#include "app/account/auth_service.h"
#include "app/core/supabase_service.h"
#include "platform/identity/identity_client.h"
#include "platform/secrets/memory_credential_store.h"
#include "tests/app/account/slow_loopback_proxy.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/identity_emulator.h"
#include "tests/backend/support/stack_env.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrel {
namespace {

using identity::IdentityClient;
using identity::IdentityUser;
using test::IdentityEmulator;
using test::runTask;
using test::StackEnv;

// Both are longer than the 8-character minimum. The second one plays the wrong password in some
// tests and the newly chosen one in others.
const QString kPassword = QStringLiteral("Owner-Passw0rd");
const QString kOtherPassword = QStringLiteral("Other-Passw0rd");

// Twelve random hex digits keep runs apart, since accounts made on the shared stack would clash
// under a fixed address. The result is all lower case, so it equals its own normalised form and
// can be compared directly after a test has passed in email.toUpper().
QString newAddress(const char *tag)
{
    return QStringLiteral("auth-%1-%2@example.com")
        .arg(QLatin1String(tag), QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// The message of the failure, or a test failure when the task succeeds.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const std::exception &error) {
        // Every occurrence of the prefix is removed, not just a leading one, so "Exception: Sign
        // in timed out" is compared as "Sign in timed out".
        return ErrorHelper::textOf(error).remove(QStringLiteral("Exception: "));
    }
    // This does not stop the calling test; the empty text returned next then fails the caller's
    // comparison too.
    ADD_FAILURE() << "expected a failure";
    return {};
}

QString continueUrlOf(const QString &link)
{
    // The link carries another URL as a percent-encoded parameter. Full decoding turns %3A%2F%2F
    // back into "://", so callers can compare plain text.
    return QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("continueUrl"), QUrl::FullyDecoded);
}

// True when the emulator already has an account for the address (probing creates one otherwise).
bool identityAccountExists(const QString &email)
{
    // An empty token means that the sign-up was refused, which is read as the address being taken.
    // Because the probe itself fills a free address, it belongs after the last step that needs the
    // address unused.
    return IdentityEmulator::signUp(email, QStringLiteral("Probe-Passw0rd")).isEmpty();
}

// Works on the emulator directly and leaves the app's client signed out. ASSERT needs a void
// function and ends only this helper, so the calling test goes on after a failure here.
void verifiedIdentityAccount(const QString &email, const QString &password)
{
    const QByteArray token = IdentityEmulator::signUp(email, password);
    ASSERT_FALSE(token.isEmpty());
    ASSERT_TRUE(IdentityEmulator::verifyEmail(token, email));
}

// An account that exists only in the older database (the backend).
void backendAccount(const QString &email, const QString &password)
{
    runTask(SupabaseService::signUp(email, password));
    // Ends any session the sign-up opened, which could otherwise pass for one that AuthService
    // made.
    runTask(SupabaseService::signOut());
}

// AuthService has static calls and finds its identity client through IdentityProvider, so the
// fixture installs one for each test. A sign-in has two halves, identity and backend, and the two
// expect helpers check both together.
class AuthServiceStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const StackEnv &env = StackEnv::get();
        backend = std::make_unique<test::AppBackendSession>(env.backendUrl, env.anonKey);
        identity = identityClient(env.identityEmulatorHost);
        // Awaited here so that each test starts with a client that has finished its start-up.
        runTask(identity->initialize());
    }

    void TearDown() override
    {
        // Uninstalled before the reset below destroys the client it points to.
        IdentityProvider::setClientForTesting(nullptr);
        // Taken back here and not in the bypass test, because this runs even when an assertion
        // ends that test early.
        BuildSettings::overrideForTesting(QStringLiteral("email_verification_bypass"), QJsonValue());
        identity.reset();
        backend.reset();
    }

    // An app identity client on `host`, installed as the process's one.
    std::unique_ptr<IdentityClient> identityClient(const QString &host)
    {
        const StackEnv &env = StackEnv::get();
        identity::IdentityOptions options;
        // A stack that reports no key or project id still gets non-empty options.
        options.apiKey = env.identityApiKey.isEmpty() ? QStringLiteral("any-key") : env.identityApiKey;
        options.projectId = env.identityProjectId.isEmpty() ? QStringLiteral("demo-kestrel") : env.identityProjectId;
        // The sign-up test expects a continue URL on this domain, so the two must change together.
        options.authDomain = QStringLiteral("kestrel-auth.example.com");
        options.emulatorHost = host;
        auto client = std::make_unique<IdentityClient>(options, store);
        // The new client is installed before it is returned. When a test assigns it over the old
        // one, the provider has already let go of the client being destroyed.
        IdentityProvider::setClientForTesting(client.get());
        return client;
    }

    static void expectSignedOutEverywhere()
    {
        EXPECT_FALSE(AuthService::currentUser().has_value());
        EXPECT_FALSE(SupabaseService::currentUser().has_value());
    }

    static void expectSignedInEverywhere(const QString &email)
    {
        // ASSERT guards the dereference on the next line, as the user is an optional.
        ASSERT_TRUE(AuthService::currentUser().has_value());
        EXPECT_EQ(AuthService::currentUser()->email, email);
        ASSERT_TRUE(SupabaseService::currentUser().has_value());
        EXPECT_EQ(SupabaseService::currentUser()->email, email);
    }

    // Declared first so that it outlives every client built on it, including a second one made
    // during a test.
    secrets::MemoryCredentialStore store;
    std::unique_ptr<test::AppBackendSession> backend;
    std::unique_ptr<IdentityClient> identity;
};

TEST_F(AuthServiceStackTest, SignUpVerifySignInAndSignOut)
{
    const QString email = newAddress("lifecycle");
    // Padding and capitals go in, and all later checks use the plain lower-case address.
    runTask(AuthService::signUp(QStringLiteral("  ") + email.toUpper() + QStringLiteral(" "), kPassword));

    // Both accounts exist under the normalised address; the identity user waits for verification.
    expectSignedInEverywhere(email);
    EXPECT_FALSE(AuthService::currentUser()->emailVerified);
    // Fetched now but followed only after the refused sign-in below, so the account stays
    // unverified until then.
    const QString link = IdentityEmulator::latestOobLink(email, QStringLiteral("VERIFY_EMAIL"));
    ASSERT_FALSE(link.isEmpty());
    EXPECT_EQ(continueUrlOf(link), QStringLiteral("https://kestrel-auth.example.com/__/auth/handler"));

    runTask(AuthService::signOut());
    expectSignedOutEverywhere();

    // Unverified: the identity sign-in stays, the backend is not touched.
    EXPECT_EQ(failureOf(AuthService::signIn(email, kPassword)),
              QStringLiteral("Email not yet verified. Check your inbox for the verification link."));
    // The remaining identity session is what the refresh works with: it answers false here and
    // true once the link has been applied, with no new sign-in in between.
    ASSERT_TRUE(AuthService::currentUser().has_value());
    EXPECT_FALSE(SupabaseService::currentUser().has_value());
    EXPECT_FALSE(runTask(AuthService::refreshEmailVerification()));

    ASSERT_TRUE(IdentityEmulator::applyOobLink(link));
    EXPECT_TRUE(runTask(AuthService::refreshEmailVerification()));
    // Signs out again so that the next sign-in has to open both sessions itself.
    runTask(AuthService::signOut());

    const IdentityUser user = runTask(AuthService::signIn(email.toUpper(), kPassword));
    EXPECT_TRUE(user.emailVerified);
    expectSignedInEverywhere(email);

    runTask(AuthService::signOut());
    expectSignedOutEverywhere();
}

TEST_F(AuthServiceStackTest, RefusedSignInsGiveTheOwnersSentenceAndMakeNoAccount)
{
    // Both sides hold this account with the same password, so the typed password is the only thing
    // wrong in its row.
    const QString existing = newAddress("existing");
    verifiedIdentityAccount(existing, kPassword);
    backendAccount(existing, kPassword);
    // Known only to the older database: signing in must not move it over on its own.
    const QString legacy = newAddress("legacy");
    backendAccount(legacy, kPassword);

    const struct {
        QString email;
        QString password;
        QString expected;
    } cases[] = {
        {existing, kOtherPassword,
         QStringLiteral("The supplied email or password is incorrect, expired, or does not match the Firebase account. "
                        "Use the original migration password or reset the password before retrying.")},
        {legacy, kPassword, QStringLiteral("No account found with this email address.")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(failureOf(AuthService::signIn(c.email, c.password)), c.expected) << c.email.toStdString();
        expectSignedOutEverywhere();
    }
    // Comes after the loop because the probe would create the very account whose absence the
    // second row relies on.
    EXPECT_FALSE(identityAccountExists(legacy));
}

TEST_F(AuthServiceStackTest, PasswordResetThenSignInRepairsTheDataAccount)
{
    const QString email = newAddress("reset");
    verifiedIdentityAccount(email, kPassword);
    backendAccount(email, kPassword);

    runTask(AuthService::requestPasswordReset(QStringLiteral(" ") + email.toUpper()));
    const QString link = IdentityEmulator::latestOobLink(email, QStringLiteral("PASSWORD_RESET"));
    ASSERT_FALSE(link.isEmpty());
    EXPECT_EQ(continueUrlOf(link), AuthService::firebaseAuthContinueUrl());
    // Following the link changes the password on the identity side only.
    ASSERT_TRUE(IdentityEmulator::applyOobLink(link, kOtherPassword));

    // The backend still has the old password; the verified owner's sign-in writes the new one there.
    runTask(AuthService::signIn(email, kOtherPassword));
    expectSignedInEverywhere(email);
    runTask(AuthService::signOut());
    // Signing in to the backend directly, after a sign-out, proves that the new password was
    // stored there and that the earlier session was not just a leftover.
    runTask(SupabaseService::signIn(email, kOtherPassword));
    EXPECT_TRUE(SupabaseService::isSignedIn());
}

TEST_F(AuthServiceStackTest, UnverifiedOwnerOnTheBypassListSignsInButIsNeverRepaired)
{
    const QString matching = newAddress("bypass-same");
    const QString differing = newAddress("bypass-diff");
    // Both addresses are listed, and neither is ever verified. They differ only in whether the
    // backend has the same password as the identity account.
    BuildSettings::overrideForTesting(QStringLiteral("email_verification_bypass"), QJsonArray{matching, differing});
    for (const QString &email : {matching, differing})
        ASSERT_FALSE(IdentityEmulator::signUp(email, kPassword).isEmpty());
    backendAccount(matching, kPassword);
    backendAccount(differing, kOtherPassword);

    runTask(AuthService::signIn(matching, kPassword));
    expectSignedInEverywhere(matching);
    runTask(AuthService::signOut());

    // The address is not verified, so no repair is asked for: the backend's own refusal stands.
    const QString refusal = failureOf(AuthService::signIn(differing, kPassword));
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Could not open the matching data account: AuthException")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("invalid login credentials"), Qt::CaseInsensitive)) << refusal.toStdString();
    expectSignedOutEverywhere();
    // The old backend password still works, which shows that the refused sign-in wrote nothing
    // there.
    runTask(SupabaseService::signIn(differing, kOtherPassword));
    EXPECT_TRUE(SupabaseService::isSignedIn());
}

TEST_F(AuthServiceStackTest, MigrationMakesTheIdentityAccountOnlyAfterTheBackendAcceptsIt)
{
    const QString legacy = newAddress("migrate");
    backendAccount(legacy, kPassword);
    const IdentityUser user = runTask(AuthService::migrateExistingAccountToFirebase(legacy.toUpper(), kPassword));
    EXPECT_EQ(user.email, legacy);
    expectSignedInEverywhere(legacy);
    // The migrated owner is signed in at once, yet a verification mail is sent as well.
    EXPECT_FALSE(IdentityEmulator::latestOobLink(legacy, QStringLiteral("VERIFY_EMAIL")).isEmpty());
    runTask(AuthService::signOut());

    const QString wrongPassword = newAddress("migrate-wrong");
    backendAccount(wrongPassword, kPassword);
    const QString nowhere = newAddress("migrate-nowhere");
    // A wrong password and an unknown address must give the same sentence, so the answer does not
    // tell which of the two it was.
    for (const auto &[email, password] : {std::pair{wrongPassword, kOtherPassword}, std::pair{nowhere, kPassword}}) {
        EXPECT_EQ(failureOf(AuthService::migrateExistingAccountToFirebase(email, password)),
                  QStringLiteral("The email/password you entered does not match an account in our older database."));
        expectSignedOutEverywhere();
        // Probed last for each address, since the probe would take it.
        EXPECT_FALSE(identityAccountExists(email)) << email.toStdString();
    }
}

TEST_F(AuthServiceStackTest, TimedOutSignInIsEndedWhenItSucceedsLate)
{
    const QString email = newAddress("late");
    verifiedIdentityAccount(email, kPassword);
    backendAccount(email, kPassword);

    // The 1500 ms delay is far above the 200 ms limit used below, so the time-out comes before the
    // identity answer.
    test::SlowLoopbackProxy proxy(StackEnv::get().identityEmulatorHost, std::chrono::milliseconds(1500));
    identity = identityClient(proxy.hostAndPort());
    runTask(identity->initialize());
    std::vector<QString> events;
    // Listening starts before the sign-in so that no change is lost. An empty text in the list
    // stands for a change to signed out.
    AuthService::authStateChanges(identity.get(), [&events](const std::optional<IdentityUser> &user) {
        events.push_back(user ? user->email : QString());
    });

    EXPECT_EQ(failureOf(AuthService::signInWithin(email, kPassword, std::chrono::milliseconds(200))),
              QStringLiteral("Sign in timed out"));

    // The late answer signs the owner in, and that sign-in is then ended at both sides.
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2 && !SupabaseService::isSignedIn(); }, 15000));
    // Exactly one sign-in followed by one sign-out; a further change would show up as a third
    // entry.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], email);
    EXPECT_EQ(events[1], QString());
    // Shows that an answer really came through the proxy, so the sign-in was late and not simply
    // lost.
    EXPECT_GT(proxy.answeredBytes(), 0);
    expectSignedOutEverywhere();
}

} // namespace
} // namespace kestrel
