// The account rules that need no stack: the failure sentences, refused input, the address pattern
// and the verification-bypass list.
#include "app/core/app_exception.h"
#include "app/core/build_settings.h"
#include "app/core/identity_provider.h"
#include "app/account/auth_error_mapper.h"
#include "app/account/auth_service.h"
#include "platform/identity/identity_client.h"
#include "platform/identity/identity_exception.h"
#include "platform/secrets/memory_credential_store.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kestrel {
namespace {

using identity::IdentityException;
using test::runTask;

// Expected by both the invalid-credential and the wrong-password row, so the two codes are held to
// one and the same sentence.
const char kWrongCredentialSentence[] =
    "The supplied email or password is incorrect, expired, or does not match the Firebase account. Use the "
    "original migration password or reset the password before retrying.";

TEST(AuthErrorMapperTest, MapsTextFormsRuleByRule)
{
    // Every row makes its failure through a callable that returns an exception_ptr. This erases
    // the type, so one table can mix identity, backend and app exceptions.
    struct Case {
        std::function<std::exception_ptr()> error;
        QString expected;
    };
    // The inner lambda keeps only the pointer, so callers must pass text that outlives the table,
    // as string literals do. The fixed message "x" shows up again in the last row, where an
    // unmapped code comes out as "Firebase: x (auth/operation-not-allowed).".
    const auto identityError = [](const char *code) {
        return [code] { return std::make_exception_ptr(IdentityException(QString::fromLatin1(code), QStringLiteral("x"))); };
    };
    // Builds the app's own exception type from plain text, under the same rule that the text must
    // outlive the table.
    const auto own = [](const char *message) {
        return [message] { return std::make_exception_ptr(AppException(QString::fromUtf8(message))); };
    };
    // The first row carries status 400 and expects the Google sentence, although its words are
    // about login credentials. The sentence about a wrong password belongs to the identity codes
    // further down.
    const Case cases[] = {
        {[] { return std::make_exception_ptr(supabase::AuthException(QStringLiteral("Invalid login credentials"), 400)); },
         QStringLiteral("Google sign-in could not connect to the data authentication provider. Enable Google there with "
                        "the same OAuth client used by this app, then try again.")},
        // The status row outranks a provider code in the same text.
        {own("Bad Request: user-not-found"),
         QStringLiteral("Google sign-in could not connect to the data authentication provider. Enable Google there with "
                        "the same OAuth client used by this app, then try again.")},
        {identityError("weak-password"), QStringLiteral("Password is too weak. Use at least 8 characters with letters and numbers.")},
        {identityError("email-already-in-use"),
         QStringLiteral("This email is already registered. Try signing in or use a different email.")},
        {identityError("user-not-found"), QStringLiteral("No account found with this email address.")},
        {identityError("invalid-credential"), QString::fromUtf8(kWrongCredentialSentence)},
        {identityError("wrong-password"), QString::fromUtf8(kWrongCredentialSentence)},
        {identityError("user-disabled"), QStringLiteral("This account has been disabled. Contact support for help.")},
        {identityError("too-many-requests"), QStringLiteral("Too many failed attempts. Please try again later.")},
        {identityError("network-request-failed"), QStringLiteral("Network error. Please check your connection and try again.")},
        {[] { return std::make_exception_ptr(supabase::TimeoutException(QStringLiteral("Sign-in timeout"))); },
         QStringLiteral("Network error. Please check your connection and try again.")},
        // Own sentences come out as they are, other failures as their text form.
        {own("Password must be at least 8 characters"), QStringLiteral("Password must be at least 8 characters")},
        {identityError("operation-not-allowed"), QStringLiteral("Firebase: x (auth/operation-not-allowed).")},
    };
    // Each failure is made afresh and handed over without being thrown. EXPECT lets the remaining
    // rows run after a mismatch.
    for (const Case &c : cases)
        EXPECT_EQ(AuthErrorMapper::message(c.error()), c.expected);
}

TEST(AuthEmailTest, AddressPatternMatchesTheWholeText)
{
    // 63 characters is the longest host label the pattern takes: the row with label63 alone is
    // valid, and the row that appends one more "a", making 64, is refused.
    const QString label63(63, QLatin1Char('a'));
    // The row with a line break proves the whole-text rule, because its first line alone would be
    // a good address. A host without a dot, as in owner@localhost, is accepted, and an apostrophe
    // before the @ is not.
    const struct {
        QString address;
        bool valid;
    } cases[] = {
        {QStringLiteral("owner@example.co.za"), true},
        {QStringLiteral("a.b+c{x}~@mail-1.example"), true},
        {QStringLiteral("owner@localhost"), true},
        {QStringLiteral("o'neil@example.com"), false},
        {QStringLiteral("owner@"), false},
        {QStringLiteral("owner@-example.com"), false},
        {QStringLiteral("owner@example-.com"), false},
        {QStringLiteral("owner@example..com"), false},
        {QStringLiteral("owner@example.com\nother"), false},
        {QStringLiteral("owner@%1.com").arg(label63), true},
        {QStringLiteral("owner@%1a.com").arg(label63), false},
    };
    // The address is printed with a mismatch because the rows have no other name.
    for (const auto &c : cases)
        EXPECT_EQ(AuthService::isValidEmail(c.address), c.valid) << c.address.toStdString();
    // Normalising trims blanks and tabs at both ends and lower-cases the whole address, the host
    // included.
    EXPECT_EQ(AuthService::normalizeEmail(QStringLiteral("  Owner@Example.COM \t")), QStringLiteral("owner@example.com"));
}

TEST(AuthBypassTest, ListIsEmptyByDefaultAndMatchesNormalisedAddresses)
{
    // Has to run before the override below, since the settings are reached through static calls
    // and an override stays in force until it is taken back.
    EXPECT_TRUE(BuildSettings::emailVerificationBypass().isEmpty());
    EXPECT_FALSE(AuthService::bypassesEmailVerification(QString()));
    EXPECT_FALSE(AuthService::bypassesEmailVerification(QStringLiteral("owner@example.com")));

    // Three entries go in and one comes out: the padded address is trimmed and lower-cased, while
    // the blank text and the number 7 are dropped.
    BuildSettings::overrideForTesting(QStringLiteral("email_verification_bypass"),
                                      QJsonArray{QStringLiteral(" Demo@Example.com "), QStringLiteral(""), 7});
    EXPECT_EQ(BuildSettings::emailVerificationBypass(), QStringList{QStringLiteral("demo@example.com")});
    EXPECT_TRUE(AuthService::bypassesEmailVerification(QStringLiteral("  DEMO@example.com")));
    EXPECT_FALSE(AuthService::bypassesEmailVerification(QStringLiteral("other@example.com")));
    // Asked again while the setting holds a blank entry, which must not let an empty address
    // through.
    EXPECT_FALSE(AuthService::bypassesEmailVerification(QString()));

    // A null value takes the override back, which the next line confirms with the address that was
    // listed a moment ago. Left in place, the list would leak into later tests of the same
    // process.
    BuildSettings::overrideForTesting(QStringLiteral("email_verification_bypass"), QJsonValue());
    EXPECT_FALSE(AuthService::bypassesEmailVerification(QStringLiteral("demo@example.com")));
}

// Refused input never reaches a provider: the identity client here points at a closed port.
class AuthRefusalTest : public ::testing::Test {
protected:
    // The credential store starts empty and nobody signs in, which the resend row and the
    // signed-out password row depend on.
    void SetUp() override
    {
        identity::IdentityOptions options;
        options.apiKey = QStringLiteral("unused");
        options.projectId = QStringLiteral("demo-kestrel");
        options.authDomain = QStringLiteral("demo-kestrel.firebaseapp.com");
        options.emulatorHost = QStringLiteral("127.0.0.1:9");
        client = std::make_unique<identity::IdentityClient>(options, store);
        // The provider gets a bare pointer, and ownership stays with the fixture.
        IdentityProvider::setClientForTesting(client.get());
    }
    // Runs before the fixture's members are destroyed, so the provider is not left pointing at a
    // dead client.
    void TearDown() override { IdentityProvider::setClientForTesting(nullptr); }

    // Declared ahead of the client so that it is built first and destroyed last.
    secrets::MemoryCredentialStore store;
    std::unique_ptr<identity::IdentityClient> client;
};

TEST_F(AuthRefusalTest, OwnSentencesForRefusedInput)
{
    // The label in `what` is printed with a mismatch, because several rows expect the same
    // sentence.
    struct Case {
        const char *what;
        std::function<QCoro::Task<>()> call;
        QString expected;
    };
    // Sign-in and migration give back a user while the other calls give nothing. Awaiting the task
    // and dropping the user lets one function type hold them all. The task is taken by value and
    // so lives in the coroutine's own frame until it is done.
    const auto ignoreUser = [](QCoro::Task<identity::IdentityUser> task) -> QCoro::Task<> { co_await std::move(task); };
    // Rows come in pairs around a limit: a new password of 7 characters fails on its length, while
    // one of 8 passes that check and fails on the absent sign-in. The same bad address gives
    // "Invalid email address" at sign-in but "Invalid email address format" at sign-up.
    const Case cases[] = {
        {"sign-in, apostrophe", [&] { return ignoreUser(AuthService::signIn(QStringLiteral("o'neil@example.com"), QStringLiteral("x"))); },
         QStringLiteral("Invalid email address")},
        {"sign-in, ends in @", [&] { return ignoreUser(AuthService::signIn(QStringLiteral("owner@"), QStringLiteral("x"))); },
         QStringLiteral("Invalid email address")},
        {"sign-in, empty password", [&] { return ignoreUser(AuthService::signIn(QStringLiteral("owner@example.com"), {})); },
         QStringLiteral("Password is required")},
        {"sign-up, apostrophe", [] { return AuthService::signUp(QStringLiteral("o'neil@example.com"), QStringLiteral("long-enough")); },
         QStringLiteral("Invalid email address format")},
        {"sign-up, 7 characters", [] { return AuthService::signUp(QStringLiteral("owner@example.com"), QStringLiteral("1234567")); },
         QStringLiteral("Password must be at least 8 characters")},
        {"migration, blank address", [&] { return ignoreUser(AuthService::migrateExistingAccountToFirebase(QStringLiteral("  "), QStringLiteral("x"))); },
         QStringLiteral("Invalid email address")},
        {"migration, empty password", [&] { return ignoreUser(AuthService::migrateExistingAccountToFirebase(QStringLiteral("owner@example.com"), {})); },
         QStringLiteral("Password is required")},
        {"reset e-mail", [] { return AuthService::requestPasswordReset(QStringLiteral("no-at-sign")); },
         QStringLiteral("Invalid email address")},
        {"resend verification", [] { return AuthService::resendVerificationEmail(); },
         QStringLiteral("Please sign in again before resending verification.")},
        {"new password, 7 characters", [] { return AuthService::resetPassword(QStringLiteral("1234567")); },
         QStringLiteral("Password must be at least 8 characters")},
        {"new password, signed out", [] { return AuthService::resetPassword(QStringLiteral("12345678")); },
         QStringLiteral("Unable to update password because you are not signed in. Open the reset link again.")},
    };
    for (const Case &c : cases) {
        try {
            // The call is made inside the try block, so the sentence counts whether it is thrown
            // while the task is made or while it runs. Reaching the next line means that nothing
            // was refused.
            runTask(c.call());
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const AppException &error) {
            // Only the app's own exception type is caught, so a failure of another type is not
            // compared here but fails the test.
            EXPECT_EQ(error.message(), c.expected) << c.what;
        }
    }
    // With nobody signed in, the refresh answers false instead of throwing.
    EXPECT_FALSE(runTask(AuthService::refreshEmailVerification()));
}

} // namespace
} // namespace kestrel
