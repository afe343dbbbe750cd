// The sign-in and sign-up screens against the identity emulator and the stand-in backend, under the
// program's own route table and rules: a new owner waits for verification, a verified owner reaches
// the dashboard, refused sign-ins show the owner's sentence. Saves PNGs.
#include "app/core/auth_refresh_notifier.h"
#include "app/core/error_helper.h"
#include "app/core/identity_provider.h"
#include "app/shell/app_router.h"
#include "app/account/login_screen.h"
#include "app/account/signup_screen.h"
#include "app/account/auth_service.h"
#include "app/core/supabase_service.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"
#include "platform/secrets/memory_credential_store.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/app/account/signin_screen_driver.h"
#include "tests/app/support/app_identity_client.h"
#include "tests/backend/support/identity_emulator.h"
#include "tests/backend/support/stack_env.h"
#include "tests/support/run_task.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::IdentityEmulator;
using test::runTask;
using test::SigninScreenDriver;
using test::StackEnv;

// Long enough for both the form's six characters and the service's eight, so only the cases that
// bring their own password test those limits.
const QString kPassword = QStringLiteral("Owner-Passw0rd");

QString newAddress(const char *tag)
{
    return QStringLiteral("signin-%1-%2@example.com")
        .arg(QLatin1String(tag), QUuid::createUuid().toString(QUuid::Id128).left(12));
}

class SigninStackTest : public ::testing::Test {
protected:
    // Each step builds on the one before: the notifier takes the client, the router takes the
    // notifier and the driver takes the router. Initialization finishes before the router exists,
    // so the route rules first run on a settled sign-in state and the driver starts on the login
    // page.
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().first());
        const StackEnv &env = StackEnv::get();
        backend = std::make_unique<test::AppBackendSession>(env.backendUrl, env.anonKey);
        identity = test::installAppIdentityClient(store);
        runTask(identity->initialize());
        refresh = std::make_unique<AuthRefreshNotifier>(*identity);
        // createAppRouter returns a plain pointer, and the fixture takes ownership of it here.
        appRouter.reset(createAppRouter(*refresh));
        driver = std::make_unique<SigninScreenDriver>(*appRouter);
    }

    // The screens, router and notifier go first, so the sign-out below can't set off route changes
    // in a live view. The sign-out still needs the installed client and the backend session, so
    // those are released last.
    void TearDown() override
    {
        driver.reset();
        appRouter.reset();
        refresh.reset();
        // Several tests end with nobody signed in, and a sign-out that throws must not keep the
        // rest of the clean-up from running.
        try {
            runTask(AuthService::signOut());
        } catch (...) {
        }
        IdentityProvider::setClientForTesting(nullptr);
        identity.reset();
        backend.reset();
    }

    // Waits because the route rules react to sign-in changes that arrive asynchronously. A miss is
    // recorded with the location reached, and the test goes on.
    void expectLocation(const QString &location)
    {
        EXPECT_TRUE(SigninScreenDriver::waitUntil([&] { return driver->location() == location; }))
            << "ended on " << driver->location().toStdString();
    }

    // Declared in the order SetUp fills them, so each is destroyed before the things it was built
    // from.
    secrets::MemoryCredentialStore store;
    std::unique_ptr<test::AppBackendSession> backend;
    std::unique_ptr<identity::IdentityClient> identity;
    std::unique_ptr<AuthRefreshNotifier> refresh;
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<SigninScreenDriver> driver;
};

// Takes the whole path through the real forms: from login to sign-up, then to the verification
// page, with an account at both services at the end.
TEST_F(SigninStackTest, NewOwnerSignsUpAndWaitsForVerification)
{
    ASSERT_EQ(driver->location(), QStringLiteral("/login"));
    driver->click(QStringLiteral("Don't have an account? Sign Up"));
    expectLocation(QStringLiteral("/signup"));
    // The location alone doesn't show that the form is in place, and typing needs its fields.
    ASSERT_TRUE(SigninScreenDriver::waitUntil([&] { return driver->screen<SignupScreen>() != nullptr; }));

    const QString email = newAddress("new");
    // The spaces around the address must be gone in both accounts, which the comparisons at the
    // end check.
    driver->type("email", QStringLiteral(" ") + email + QStringLiteral(" "));
    driver->type("password", kPassword);
    driver->type("confirmation", kPassword);
    driver->save(QStringLiteral("signin_signup_filled.png"));
    driver->click(QStringLiteral("Create Account"));

    // The new identity user's address is unverified: the route rules hold the owner there.
    expectLocation(QStringLiteral("/email-verified"));
    ASSERT_TRUE(AuthService::currentUser().has_value());
    EXPECT_EQ(AuthService::currentUser()->email, email);
    EXPECT_FALSE(AuthService::currentUser()->emailVerified);
    // The backend account follows the identity one; the route rules moved on before it.
    ASSERT_TRUE(SigninScreenDriver::waitUntil([] { return SupabaseService::currentUser().has_value(); }));
    EXPECT_EQ(SupabaseService::currentUser()->email, email);
}

// These entries pass the form's own rules, so the refusal comes from the service. The owner must
// see the same sentence in the form and in the message bar, and stay on the sign-up page.
TEST_F(SigninStackTest, SignUpShowsTheServicesRefusal)
{
    driver->click(QStringLiteral("Don't have an account? Sign Up"));
    ASSERT_TRUE(SigninScreenDriver::waitUntil([&] { return driver->screen<SignupScreen>() != nullptr; }));
    const struct {
        QString email;
        QString password;
        QString expected;
    } cases[] = {
        // Passes the form's six characters, refused by the service's eight.
        {newAddress("short"), QStringLiteral("abc1234"), QStringLiteral("Password must be at least 8 characters")},
        {QStringLiteral("owner@"), kPassword, QStringLiteral("Invalid email address format")},
    };
    for (const auto &c : cases) {
        driver->type("email", c.email);
        driver->type("password", c.password);
        driver->type("confirmation", c.password);
        driver->click(QStringLiteral("Create Account"));
        auto *screen = driver->screen<SignupScreen>();
        // The service answers asynchronously, so the error is read only once the form is no longer
        // busy.
        ASSERT_TRUE(SigninScreenDriver::waitUntil([&] { return !screen->isBusy(); }));
        EXPECT_EQ(screen->errorText(), c.expected);
        EXPECT_EQ(driver->messageBarText(), c.expected);
        EXPECT_EQ(KtMessageBar::current(&driver->view)->tone(), KtMessageBar::Tone::Error);
        EXPECT_EQ(driver->location(), QStringLiteral("/signup"));
    }
    driver->save(QStringLiteral("signin_signup_error.png"));
}

// Prepares a verified identity account and a matching backend account, then signs in through the
// form with the address in upper case. Both services must report the lower-case address.
TEST_F(SigninStackTest, VerifiedOwnerSignsInToTheDashboard)
{
    const QString email = newAddress("verified");
    const QByteArray token = IdentityEmulator::signUp(email, kPassword);
    ASSERT_FALSE(token.isEmpty());
    ASSERT_TRUE(IdentityEmulator::verifyEmail(token, email));
    runTask(SupabaseService::signUp(email, kPassword));
    // Signing up leaves a backend session open. It is closed here so that the backend user seen at
    // the end can only come from the form's sign-in.
    runTask(SupabaseService::signOut());

    driver->type("email", email.toUpper());
    driver->type("password", kPassword);
    driver->save(QStringLiteral("signin_login_filled.png"));
    driver->click(QStringLiteral("Sign In"));

    expectLocation(QStringLiteral("/dashboard"));
    // The dashboard can be reached before the backend sign-in has finished, so its user needs a
    // wait of its own.
    ASSERT_TRUE(SigninScreenDriver::waitUntil([] { return SupabaseService::currentUser().has_value(); }));
    EXPECT_EQ(SupabaseService::currentUser()->email, email);
    EXPECT_EQ(AuthService::currentUser()->email, email);
}

// Each refusal must show its sentence in the form and the bar, keep the login page and leave
// nobody signed in.
TEST_F(SigninStackTest, RefusedSignInsShowTheOwnersSentence)
{
    const QString existing = newAddress("existing");
    const QByteArray token = IdentityEmulator::signUp(existing, kPassword);
    // With the address verified, the first case can fail only on its password.
    ASSERT_TRUE(IdentityEmulator::verifyEmail(token, existing));
    // Built with the helper instead of written out, because the full sentence is longer than the
    // helper allows and the screen shows the shortened form.
    const QString wrongPassword = ErrorHelper::message(QStringLiteral(
        "Exception: The supplied email or password is incorrect, expired, or does not match the Firebase account. "
        "Use the original migration password or reset the password before retrying."));
    ASSERT_EQ(wrongPassword.size(), ErrorHelper::kMaxLength); // shortened to 117 and "..."

    const struct {
        QString email;
        QString password;
        QString expected;
    } cases[] = {
        {existing, QStringLiteral("Other-Passw0rd"), wrongPassword},
        {newAddress("nobody"), kPassword, QStringLiteral("No account found with this email address.")},
        // Passes the form, refused by the service.
        {QStringLiteral("owner@"), kPassword, QStringLiteral("Invalid email address")},
    };
    // One pointer serves all the cases because a refused sign-in never leaves this page.
    auto *screen = driver->screen<LoginScreen>();
    ASSERT_NE(screen, nullptr);
    for (const auto &c : cases) {
        driver->type("email", c.email);
        driver->type("password", c.password);
        driver->click(QStringLiteral("Sign In"));
        ASSERT_TRUE(SigninScreenDriver::waitUntil([&] { return !screen->isBusy(); }));
        EXPECT_EQ(screen->errorText(), c.expected) << c.email.toStdString();
        EXPECT_EQ(driver->messageBarText(), c.expected);
        EXPECT_EQ(driver->location(), QStringLiteral("/login"));
        EXPECT_FALSE(AuthService::currentUser().has_value());
    }
    driver->save(QStringLiteral("signin_login_error.png"));
}

// Here the password is right and only the verification is lacking. The route rules take the owner
// to the verification page, and the sign-in must not also report that as an error in the message
// bar.
TEST_F(SigninStackTest, UnverifiedOwnerSignInEndsOnVerificationWithoutAMessage)
{
    const QString email = newAddress("unverified");
    ASSERT_FALSE(IdentityEmulator::signUp(email, kPassword).isEmpty());
    driver->type("email", email);
    driver->type("password", kPassword);
    driver->click(QStringLiteral("Sign In"));
    expectLocation(QStringLiteral("/email-verified"));
    EXPECT_EQ(driver->messageBarText(), QString());
}

} // namespace
} // namespace kestrel
