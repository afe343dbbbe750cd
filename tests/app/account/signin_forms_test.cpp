// The sign-in and sign-up forms offscreen: refused fields show their rule's message and no account
// call starts; the migration's own entry checks; the password's eye button. Saves PNGs.
#include "app/account/login_screen.h"
#include "app/account/signup_screen.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"
#include "app/shell/double_back_exit_scope.h"
#include "app/shell/route_placeholder_screen.h"
#include "tests/app/account/signin_screen_driver.h"

#include <QAction>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using router::Route;
using router::RouteState;
using test::SigninScreenDriver;

// Builds a route table with the two real forms and placeholders for the pages they link to. It
// sets no redirect, so the start location stays until a form navigates. The login route goes
// through LoginScreen::page(), which puts the form inside a wrapper; the driver's screen lookup
// therefore searches children too.
router::Router::Options accountRoutes(const QString &start)
{
    router::Router::Options options;
    options.initialLocation = start;
    options.routes = {
        Route::path(QStringLiteral("/login"), [](const RouteState &) { return LoginScreen::page(); }),
        Route::path(QStringLiteral("/signup"), [](const RouteState &) { return new SignupScreen; }),
    };
    // These pages only have to exist as targets. The tests look at the location, not the page, so
    // all four can share one title.
    for (const char *other : {"/forgot-password", "/w/login", "/dashboard", "/email-verified"}) {
        options.routes.push_back(Route::path(QString::fromLatin1(other), [](const RouteState &state) {
            return new RoutePlaceholderScreen(QStringLiteral("Next"), state);
        }));
    }
    return options;
}

// Sets up a theme and nothing else: no identity client or backend session is installed, so these
// tests stay with entries that are refused before an account call.
class SigninFormsTest : public ::testing::Test {
protected:
    void SetUp() override { AppTheme::apply(ThemePreset::all().first()); }
};

// One set of entries with the message expected beside each field. An empty message means the field
// must show no error. The sign-in form has no confirmation, so its cases leave both confirmation
// members empty.
struct FormCase {
    QString email;
    QString password;
    QString confirmation;
    QString emailError;
    QString passwordError;
    QString confirmationError;
};

// Both forms must use the same wording, so the sign-in and sign-up cases share these texts.
const QString kBadEmail = QStringLiteral("Enter a valid email");
const QString kShort = QStringLiteral("Min 6 characters");

// Breaks both rules, then each one alone. "secret1" has seven characters and passes the minimum of
// six, while "12345" has five and doesn't.
TEST_F(SigninFormsTest, SignInRefusesFieldsWithoutStartingTheSignIn)
{
    const FormCase cases[] = {
        {{}, {}, {}, kBadEmail, kShort, {}},
        {QStringLiteral("owner.example.com"), QStringLiteral("secret1"), {}, kBadEmail, {}, {}},
        {QStringLiteral("owner@example.com"), QStringLiteral("12345"), {}, {}, kShort, {}},
    };
    // The router is declared before the driver, so it is destroyed after the view that refers to
    // it.
    router::Router router(accountRoutes(QStringLiteral("/login")));
    SigninScreenDriver driver(router);
    auto *screen = driver.screen<LoginScreen>();
    ASSERT_NE(screen, nullptr);
    // Saved before the first click, while the untouched form still has no errors.
    driver.save(QStringLiteral("signin_login_empty.png"));

    for (const FormCase &c : cases) {
        driver.type("email", c.email);
        driver.type("password", c.password);
        driver.click(QStringLiteral("Sign In"));
        EXPECT_EQ(driver.fieldError("email"), c.emailError) << c.email.toStdString();
        EXPECT_EQ(driver.fieldError("password"), c.passwordError) << c.password.toStdString();
        // A started sign-in sets the busy flag before its first wait.
        EXPECT_FALSE(screen->isBusy());
        EXPECT_EQ(screen->errorText(), QString());
        EXPECT_EQ(driver.location(), QStringLiteral("/login"));
    }
    // The last case leaves only the password error on screen. Submitting blank fields once more
    // brings back both messages for the picture.
    driver.type("email", {});
    driver.type("password", {});
    driver.click(QStringLiteral("Sign In"));
    driver.save(QStringLiteral("signin_login_field_errors.png"));
}

// Adds the confirmation rule to the two shared ones. It compares the entries and nothing more:
// "12345" typed twice is too short, yet the confirmation shows no error because the two match, and
// the same goes for two blank fields.
TEST_F(SigninFormsTest, SignUpRefusesFieldsWithoutStartingTheSignUp)
{
    const FormCase cases[] = {
        {{}, {}, {}, kBadEmail, kShort, {}},
        {QStringLiteral("owner@example.com"), QStringLiteral("secret1"), QStringLiteral("secret2"), {}, {},
         QStringLiteral("Passwords do not match")},
        {QStringLiteral("owner"), QStringLiteral("12345"), QStringLiteral("12345"), kBadEmail, kShort, {}},
    };
    router::Router router(accountRoutes(QStringLiteral("/signup")));
    SigninScreenDriver driver(router);
    auto *screen = driver.screen<SignupScreen>();
    ASSERT_NE(screen, nullptr);
    driver.save(QStringLiteral("signin_signup_empty.png"));

    for (const FormCase &c : cases) {
        driver.type("email", c.email);
        driver.type("password", c.password);
        driver.type("confirmation", c.confirmation);
        driver.click(QStringLiteral("Create Account"));
        EXPECT_EQ(driver.fieldError("email"), c.emailError) << c.email.toStdString();
        EXPECT_EQ(driver.fieldError("password"), c.passwordError) << c.password.toStdString();
        EXPECT_EQ(driver.fieldError("confirmation"), c.confirmationError) << c.confirmation.toStdString();
        EXPECT_FALSE(screen->isBusy());
        EXPECT_EQ(driver.location(), QStringLiteral("/signup"));
    }
    // Shows the last case, with errors at the email and the password and none at the confirmation.
    driver.save(QStringLiteral("signin_signup_field_errors.png"));
}

// Migration reports in the form's common error text instead of beside the fields. A blank email or
// one without an at sign gets the same sentence, and an empty password gets its own. The empty
// password would break the form's length rule too, so the empty field errors show that the rule
// was skipped.
TEST_F(SigninFormsTest, MigrationChecksItsOwnEntriesWithoutTheFormRules)
{
    const struct {
        QString email;
        QString password;
        QString expected;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("secret"), QStringLiteral("Enter your existing email address")},
        {QStringLiteral("owner.example.com"), QStringLiteral("secret"), QStringLiteral("Enter your existing email address")},
        {QStringLiteral("owner@example.com"), {}, QStringLiteral("Enter the password for your existing account")},
    };
    router::Router router(accountRoutes(QStringLiteral("/login")));
    SigninScreenDriver driver(router);
    auto *screen = driver.screen<LoginScreen>();
    for (const auto &c : cases) {
        driver.type("email", c.email);
        driver.type("password", c.password);
        driver.click(QStringLiteral("Migrate Existing Account"));
        EXPECT_EQ(screen->errorText(), c.expected) << c.email.toStdString();
        EXPECT_FALSE(screen->isBusy());
        EXPECT_EQ(driver.fieldError("email"), QString()); // the form's rules did not run
        EXPECT_EQ(driver.fieldError("password"), QString());
    }
}

// Two triggers bring the password back to hidden, so the action is a toggle. The second half moves
// to the sign-up form in the same router to check the fields there.
TEST_F(SigninFormsTest, EyeButtonShowsAndHidesThePassword)
{
    router::Router router(accountRoutes(QStringLiteral("/login")));
    SigninScreenDriver driver(router);
    AuthTextField *password = driver.field("password");
    ASSERT_NE(password->revealAction(), nullptr);
    EXPECT_TRUE(password->isTextHidden());
    password->revealAction()->trigger();
    EXPECT_FALSE(password->isTextHidden());
    password->revealAction()->trigger();
    EXPECT_TRUE(password->isTextHidden());
    // The sign-up's password fields have no such button.
    driver.click(QStringLiteral("Don't have an account? Sign Up"));
    ASSERT_TRUE(SigninScreenDriver::waitUntil([&] { return driver.location() == QStringLiteral("/signup"); }));
    // The location can change before the new page is in place, so a second wait is needed. It
    // looks for the confirmation because only the sign-up form has one; a "password" field is on
    // both pages and could still be the old one.
    ASSERT_TRUE(SigninScreenDriver::waitUntil([&] { return driver.field("confirmation") != nullptr; }));
    EXPECT_EQ(driver.field("password")->revealAction(), nullptr);
    EXPECT_TRUE(driver.field("confirmation")->isTextHidden());
}

// Each case gets its own router and driver, so every link starts from a fresh page rather than
// from where the last one ended.
TEST_F(SigninFormsTest, LinksLeadWhereTheyName)
{
    const struct {
        const char *from;
        QString label;
        const char *to;
    } cases[] = {
        {"/login", QStringLiteral("Forgot password?"), "/forgot-password"},
        {"/login", QStringLiteral("Worker Login"), "/w/login"},
        {"/login", QStringLiteral("Don't have an account? Sign Up"), "/signup"},
        {"/signup", QStringLiteral("Already have an account? Sign In"), "/login"},
    };
    for (const auto &c : cases) {
        router::Router router(accountRoutes(QString::fromLatin1(c.from)));
        SigninScreenDriver driver(router);
        driver.click(c.label);
        EXPECT_TRUE(SigninScreenDriver::waitUntil([&] { return driver.location() == QString::fromLatin1(c.to); }, 3000))
            << c.label.toStdString() << " ended on " << driver.location().toStdString();
    }
    // The sign-in screen keeps back from simply closing the window.
    router::Router router(accountRoutes(QStringLiteral("/login")));
    // The cast is made on the page itself, not on its children, so the back-handling scope has to
    // be the outermost widget of the login route.
    SigninScreenDriver driver(router);
    EXPECT_NE(qobject_cast<DoubleBackExitScope *>(driver.view.currentPage()), nullptr);
}

} // namespace
} // namespace kestrel
