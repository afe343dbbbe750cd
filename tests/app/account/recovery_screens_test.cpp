// The recovery and verification screens in a router view, against the shared stack's identity
// emulator and stand-in backend.
#include "app/core/identity_provider.h"
#include "app/account/auth_error_box.h"
#include "app/account/auth_text_field.h"
#include "app/account/email_verified_screen.h"
#include "app/account/forgot_password_screen.h"
#include "app/account/reset_password_screen.h"
#include "app/account/auth_service.h"
#include "app/core/supabase_service.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/kt_text_button.h"
#include "app/shell/route_placeholder_screen.h"
#include "app/shell/router_view.h"
#include "platform/identity/identity_client.h"
#include "platform/router/router.h"
#include "platform/secrets/memory_credential_store.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/identity_emulator.h"
#include "tests/backend/support/stack_env.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using identity::IdentityClient;
using router::Route;
using router::RouteState;
using test::IdentityEmulator;
using test::runTask;
using test::StackEnv;

// Its 14 characters meet the six that the form fields ask for and the eight that the service asks
// for, so a refusal in these tests never comes from this password's length. The identity account
// and the backend account share it.
const QString kPassword = QStringLiteral("Owner-Passw0rd");

QString newAddress(const char *tag)
{
    return QStringLiteral("recovery-%1-%2@example.com")
        .arg(QLatin1String(tag), QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// The path is captured by value because the router calls the builder later, after this function
// has returned.
Route placeholderRoute(const QString &path)
{
    return Route::path(path, [path](const RouteState &state) { return new RoutePlaceholderScreen(path, state); });
}

// Each screen in a router view beside placeholder pages for where it leads, with AuthService
// pointed at the shared stack.
class RecoveryScreensTest : public ::testing::Test {
protected:
    // The order matters: the backend session comes first, then the identity client is built and
    // installed, and only then initialized. initialize() has finished before a test opens a
    // screen, so the screen starts from a settled sign-in state.
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().front());
        const StackEnv &env = StackEnv::get();
        backend = std::make_unique<test::AppBackendSession>(env.backendUrl, env.anonKey);
        identity::IdentityOptions options;
        // The environment may leave the key or project id empty; a fixed value then keeps the
        // option filled.
        options.apiKey = env.identityApiKey.isEmpty() ? QStringLiteral("any-key") : env.identityApiKey;
        options.projectId = env.identityProjectId.isEmpty() ? QStringLiteral("demo-kestrel") : env.identityProjectId;
        options.authDomain = QStringLiteral("kestrel-auth.example.com");
        options.emulatorHost = env.identityEmulatorHost;
        identity = std::make_unique<IdentityClient>(options, store);
        // Only a plain pointer is handed over. The fixture keeps ownership, so TearDown has to
        // clear it before the client goes.
        IdentityProvider::setClientForTesting(identity.get());
        runTask(identity->initialize());
    }

    // Takes things down in the reverse of their dependencies. The view and its screens go before
    // the router they were built on, and the installed pointer is cleared before the client is
    // destroyed, so nothing is left pointing at a dead object.
    void TearDown() override
    {
        view.reset();
        appRouter.reset();
        IdentityProvider::setClientForTesting(nullptr);
        identity.reset();
        backend.reset();
    }

    // Starts a router at the given location and waits for the page there to be a Screen. Returns
    // null when another page or none is shown, so callers assert the result before using it. Call
    // it once per test, since it replaces both the router and the view.
    template <typename Screen>
    Screen *open(const QString &location)
    {
        router::Router::Options options;
        // The three screens under test are real, while the login and dashboard pages are
        // placeholders that only need to exist. These options set routes and a start location and
        // no redirect of their own, so the tests read a later location as the screen's own
        // navigation.
        options.routes = {
            Route::path(QStringLiteral("/forgot-password"), [](const RouteState &) { return new ForgotPasswordScreen; }),
            Route::path(QStringLiteral("/reset-password"), [](const RouteState &) { return new ResetPasswordScreen; }),
            Route::path(QStringLiteral("/email-verified"), [](const RouteState &) { return new EmailVerifiedScreen; }),
            placeholderRoute(QStringLiteral("/login")),
            placeholderRoute(QStringLiteral("/dashboard")),
        };
        options.initialLocation = location;
        appRouter = std::make_unique<router::Router>(std::move(options));
        view = std::make_unique<RouterView>(*appRouter);
        view->resize(900, 720);
        view->show();
        // qWaitFor runs the event loop, which the router view needs to put up its page. A timeout
        // records a failure but doesn't stop here; the cast below then gives null.
        EXPECT_TRUE(QTest::qWaitFor([&] { return qobject_cast<Screen *>(view->currentPage()) != nullptr; }));
        return qobject_cast<Screen *>(view->currentPage());
    }

    // Keeps the event loop running while it waits, up to five seconds, because navigation can
    // follow an asynchronous service call.
    bool waitForLocation(const QString &location)
    {
        return QTest::qWaitFor([&] { return appRouter->location() == location; }, 5000);
    }

    // An absent bar reads as empty text, so a comparison with an expected sentence fails plainly
    // instead of going through a null pointer.
    QString messageBarText() const
    {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }

    // The pictures are for people to look at; no test compares them. A later call with the same
    // name writes to the same file.
    void saveArtifact(const QString &name)
    {
        QCoreApplication::processEvents(); // lay out and paint what the last step changed
        view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    // Clears first because key clicks add to what is already in the field. The text arrives as key
    // events, so the field sees it as typing; an empty text just leaves the field cleared.
    static void type(AuthTextField *field, const QString &text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    // A verified identity account with a matching backend account, signed in at both sides.
    static void signedInOwner(const QString &email)
    {
        // The token from the emulator's sign-up is what verifyEmail needs. A failed assertion in
        // this helper only leaves the helper, not the test that called it, so the caller checks
        // the signed-in state again.
        const QByteArray token = IdentityEmulator::signUp(email, kPassword);
        ASSERT_FALSE(token.isEmpty());
        ASSERT_TRUE(IdentityEmulator::verifyEmail(token, email));
        runTask(SupabaseService::signUp(email, kPassword));
        runTask(AuthService::signIn(email, kPassword));
    }

    // Declared before the client that is built with it, so it is destroyed after it. The members
    // below follow the same rule, and their reverse order matches TearDown.
    secrets::MemoryCredentialStore store;
    std::unique_ptr<test::AppBackendSession> backend;
    std::unique_ptr<IdentityClient> identity;
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

// Covers the screen's own check first, then a real send through the emulator. The two refusals are
// asserted right after the click, without waiting, because the screen decides them before any
// service call.
TEST_F(RecoveryScreensTest, ForgotPasswordRefusesAnAddressWithoutAtAndSendsTheResetLink)
{
    auto *screen = open<ForgotPasswordScreen>(QStringLiteral("/forgot-password"));
    ASSERT_NE(screen, nullptr);
    const QString email = newAddress("forgot");
    ASSERT_FALSE(IdentityEmulator::signUp(email, kPassword).isEmpty());

    // One entry is only spaces and the other has no at sign; both get the same sentence.
    for (const QString &typed : {QStringLiteral("   "), QStringLiteral("owner.example.com")}) {
        type(screen->emailField(), typed);
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
        EXPECT_EQ(screen->errorBox()->text(), QStringLiteral("Enter a valid email address")) << typed.toStdString();
        EXPECT_FALSE(screen->isBusy());
        EXPECT_FALSE(screen->isSent());
    }
    saveArtifact(QStringLiteral("recovery_forgot_password_error.png"));
    // No reset link exists for this account yet, so the one found at the end of the test must come
    // from the real send.
    EXPECT_TRUE(IdentityEmulator::latestOobLink(email, QStringLiteral("PASSWORD_RESET")).isEmpty());

    // Sent trimmed and lower-cased; the confirmation repeats the address as typed.
    const QString typed = QStringLiteral(" ") + email.toUpper() + QStringLiteral(" ");
    type(screen->emailField(), typed);
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    // On a timeout the error box's text is printed, which tells a refused send from a slow one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isSent(); }, 10000)) << screen->errorBox()->text().toStdString();
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(screen->sentMessage()->text(), QStringLiteral("We've sent a password reset link to ") + typed
                                                 + QStringLiteral(". Open the link in your email to set a new password."));
    EXPECT_FALSE(IdentityEmulator::latestOobLink(email, QStringLiteral("PASSWORD_RESET")).isEmpty());
    saveArtifact(QStringLiteral("recovery_forgot_password_sent.png"));
}

// "owner@" contains an at sign, so it passes the screen's check and is refused further on. The
// test asks only for some message without the raw exception prefix, not for exact wording.
TEST_F(RecoveryScreensTest, ForgotPasswordShowsTheServiceFailureInTheErrorBox)
{
    auto *screen = open<ForgotPasswordScreen>(QStringLiteral("/forgot-password"));
    ASSERT_NE(screen, nullptr);
    type(screen->emailField(), QStringLiteral("owner@"));
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    // Both conditions are needed: the box can still be empty while the request runs, and the busy
    // flag alone wouldn't show that a message arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy() && !screen->errorBox()->text().isEmpty(); }, 10000));
    EXPECT_FALSE(screen->isSent());
    EXPECT_FALSE(screen->errorBox()->text().startsWith(QStringLiteral("Exception: ")));
}

// Follows one owner through an early check, a resend and a check after verifying. Signing up
// through AuthService before opening the screen gives it a signed-in but unverified user to work
// on.
TEST_F(RecoveryScreensTest, VerificationScreenResendsChecksAndMovesOnOnceVerified)
{
    const QString email = newAddress("verify");
    runTask(AuthService::signUp(email, kPassword));
    auto *screen = open<EmailVerifiedScreen>(QStringLiteral("/email-verified"));
    ASSERT_NE(screen, nullptr);
    // The entrance ends by dropping its fade, so the picture shows the screen fully drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->columnWidget()->graphicsEffect() == nullptr; }, 5000));
    saveArtifact(QStringLiteral("recovery_email_verified.png"));

    // Not yet verified: one check for two quick presses, and the message bar.
    QTest::mouseClick(screen->checkButton(), Qt::LeftButton);
    // Read straight after the click, so the flag and the label must change within the click itself
    // and not when the answer comes.
    EXPECT_TRUE(screen->isChecking());
    EXPECT_EQ(screen->checkButton()->text(), QStringLiteral("Checking..."));
    QTest::mouseClick(screen->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isChecking(); }, 10000));
    EXPECT_EQ(messageBarText(), QStringLiteral("Email is not verified yet. Open the latest link and try again."));
    EXPECT_EQ(appRouter->location(), QStringLiteral("/email-verified"));
    EXPECT_EQ(screen->checkButton()->text(), QStringLiteral("I have verified my email"));

    // May be empty or an earlier link; the comparison below holds its meaning either way, because
    // the new link is required to be non-empty and different.
    const QString firstLink = IdentityEmulator::latestOobLink(email, QStringLiteral("VERIFY_EMAIL"));
    QTest::mouseClick(screen->resendButton(), Qt::LeftButton);
    EXPECT_EQ(screen->resendButton()->text(), QStringLiteral("Sending..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isResending(); }, 10000));
    EXPECT_EQ(messageBarText(), QStringLiteral("Verification email sent again."));
    const QString link = IdentityEmulator::latestOobLink(email, QStringLiteral("VERIFY_EMAIL"));
    ASSERT_FALSE(link.isEmpty());
    EXPECT_NE(link, firstLink);
    saveArtifact(QStringLiteral("recovery_email_verified_resent.png"));

    // This verifies the address at the emulator, outside the app. The screen learns of it only
    // through the next check, which then moves on to the dashboard.
    ASSERT_TRUE(IdentityEmulator::applyOobLink(link));
    QTest::mouseClick(screen->checkButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/dashboard")));
    // This fixture's TearDown doesn't sign out, so the test ends its own session.
    runTask(AuthService::signOut());
}

// The credential store is new for each test, so the client has no stored user to restore and the
// resend has nobody to send for.
TEST_F(RecoveryScreensTest, VerificationScreenWithoutSignInAsksToSignInAgainAndLeadsToLogin)
{
    auto *screen = open<EmailVerifiedScreen>(QStringLiteral("/email-verified"));
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->resendButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isResending(); }, 10000));
    EXPECT_EQ(messageBarText(), QStringLiteral("Please sign in again before resending verification."));

    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/login")));
}

// Walks through three levels of refusal in turn: the rules beside the fields, the eight-character
// minimum in the box, and the missing sign-in. Nobody is signed in throughout, so the second case
// also shows that length is checked before the user.
TEST_F(RecoveryScreensTest, ResetPasswordShowsFieldRulesAndServiceRefusals)
{
    auto *screen = open<ResetPasswordScreen>(QStringLiteral("/reset-password"));
    ASSERT_NE(screen, nullptr);
    // An empty error means that none may be shown. "abc" with "abd" breaks both field rules at
    // once, "abcdef" has the six characters for the field but not the eight, and "abcdefgh9" has
    // nine and gets as far as the sign-in check.
    const struct {
        QString password;
        QString confirmation;
        QString passwordError;
        QString confirmError;
        QString boxError;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("abd"), QStringLiteral("Min 6 characters"),
         QStringLiteral("Passwords do not match"), {}},
        {QStringLiteral("abcdef"), QStringLiteral("abcdef"), {}, {},
         QStringLiteral("Password must be at least 8 characters")},
        {QStringLiteral("abcdefgh9"), QStringLiteral("abcdefgh9"), {}, {},
         QStringLiteral("Unable to update password because you are not signed in. Open the reset link again.")},
    };
    // The same screen is used for each case, so this also checks that old messages go away: the
    // second case expects both field errors from the first to be gone.
    for (const auto &c : cases) {
        type(screen->passwordField(), c.password);
        type(screen->confirmField(), c.confirmation);
        QTest::mouseClick(screen->updateButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy(); }, 10000));
        EXPECT_EQ(screen->passwordField()->error(), c.passwordError) << c.password.toStdString();
        EXPECT_EQ(screen->confirmField()->error(), c.confirmError) << c.password.toStdString();
        EXPECT_EQ(screen->errorBox()->text(), c.boxError) << c.password.toStdString();
        EXPECT_FALSE(screen->isDone());
        // Taken inside the loop because the next case clears the field errors.
        if (c.password == QStringLiteral("abc"))
            saveArtifact(QStringLiteral("recovery_reset_password_rules.png"));
    }
    saveArtifact(QStringLiteral("recovery_reset_password_error.png"));
}

// A signed-in owner stands in for one who opened the reset link: the update works on the current
// user.
TEST_F(RecoveryScreensTest, ResetPasswordUpdatesTheIdentityPasswordAndSignsOutBothSides)
{
    const QString email = newAddress("reset");
    signedInOwner(email);
    // Confirms that the helper got to its end, since its own assertions can't stop this test.
    ASSERT_TRUE(SupabaseService::currentUser().has_value());
    auto *screen = open<ResetPasswordScreen>(QStringLiteral("/reset-password"));
    ASSERT_NE(screen, nullptr);

    const QString newPassword = QStringLiteral("Newer-Passw0rd");
    type(screen->passwordField(), newPassword);
    type(screen->confirmField(), newPassword);
    EXPECT_TRUE(screen->passwordField()->isTextHidden());
    QTest::mouseClick(screen->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isDone(); }, 10000)) << screen->errorBox()->text().toStdString();
    EXPECT_FALSE(screen->isBusy());
    // Checked without another wait: by the time the screen says it is done, both sign-outs must
    // have finished.
    EXPECT_FALSE(AuthService::currentUser().has_value());
    EXPECT_FALSE(SupabaseService::currentUser().has_value());
    saveArtifact(QStringLiteral("recovery_reset_password_done.png"));

    // The new password is the identity provider's now.
    EXPECT_EQ(runTask(AuthService::signIn(email, newPassword)).email, email);
    // Ends the session opened just to try the new password. The finished screen is still in view,
    // so its button can be pressed next.
    runTask(AuthService::signOut());

    QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/login")));
}

} // namespace
} // namespace kestrel
