// What a newcomer does on the local stack: signs up and follows the verification link from
// `scripts/stack.sh mail`, or asks `scripts/stack.sh demo` for a filled-in company and signs in
// with the printed password. The commands run against the shared stack, the app's AuthService
// against the same stack.
#include "app/account/auth_service.h"
#include "app/back_office/back_office_routes.h"
#include "app/back_office/compliance/document_vault_screen.h"
#include "app/back_office/expenses/expenses_screen.h"
#include "app/customers/clients/clients_screen.h"
#include "app/customers/customers_routes.h"
#include "app/fleet/fleet_dashboard_screen.h"
#include "app/fleet/fleet_routes.h"
#include "app/core/identity_provider.h"
#include "app/core/supabase_service.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "platform/identity/identity_client.h"
#include "platform/secrets/memory_credential_store.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;

// The exit code starts at -1, so a default value cannot pass for success.
struct Command {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the stack script and blocks until it ends or two minutes have passed. Arguments go over as
// a list, so they need no shell quoting.
Command stackCommand(const QStringList &args)
{
    QProcess process;
    // Starts from the test's own environment, so that bash and its tools are still found, and adds
    // the run directory that ties the script to the same stack as the tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTREL_RUN_DIR"), StackEnv::get().runDir);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral(KESTREL_SOURCE_DIR "/scripts/stack.sh")} + args);
    process.waitForFinished(120000);
    // An exit code means something only after a normal exit. A crash is reported as -1, which
    // fails a comparison with 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The number of the newest listed message of `kind` to `email`; 0 when there is none.
int messageNumber(const QString &listing, const QString &kind, const QString &email)
{
    // Reads a number, one column it ignores, the word identity, the kind and the address. Escaping
    // makes the dots in an address literal, and multi-line mode lets ^ and $ work on each line.
    // Because the address must end the line, a message already marked "(used)" is not found.
    const QRegularExpression line(QStringLiteral(R"(^\s*(\d+)\s+\S+\s+identity\s+%1\s+%2$)")
                                      .arg(QRegularExpression::escape(kind), QRegularExpression::escape(email)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(listing);
    // The first matching line from the top decides the number.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Gives what follows the prefix on the first line that has it: "rows: companies=1 ..." with the
// start "rows: " gives "companies=1 ...". Without such a line the result is empty.
QString lineStarting(const QString &text, const QString &start)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.startsWith(start))
            return line.mid(start.size());
    return {};
}

// The script and the app's services act on one stack, so a change made by a command is seen
// through AuthService and the other way round.
class LocalStackNewcomerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const StackEnv &env = StackEnv::get();
        backend = std::make_unique<test::AppBackendSession>(env.backendUrl, env.anonKey);
        identity::IdentityOptions options;
        // Key, project and emulator are those the stack reports, so that the client sees the
        // accounts which the script lists or makes.
        options.apiKey = env.identityApiKey;
        options.projectId = env.identityProjectId;
        options.authDomain = QStringLiteral("kestrel-auth.example.com");
        options.emulatorHost = env.identityEmulatorHost;
        identity = std::make_unique<identity::IdentityClient>(options, store);
        IdentityProvider::setClientForTesting(identity.get());
        runTask(identity->initialize());
    }

    void TearDown() override
    {
        // Has to come first, while the identity client is still installed and the backend session
        // still exists.
        runTask(AuthService::signOut());
        // Cleared before the client is destroyed, so no pointer to it stays behind.
        IdentityProvider::setClientForTesting(nullptr);
        identity.reset();
        backend.reset();
    }

    // First of the members, so that it is destroyed after the client that uses it.
    secrets::MemoryCredentialStore store;
    std::unique_ptr<test::AppBackendSession> backend;
    std::unique_ptr<identity::IdentityClient> identity;
};

TEST_F(LocalStackNewcomerTest, TheMailedVerificationLinkVerifiesTheSignUp)
{
    // A random part keeps the address new on a stack that earlier runs have used.
    const QString email =
        QStringLiteral("newcomer-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    runTask(AuthService::signUp(email, QStringLiteral("Newcomer-Passw0rd")));
    ASSERT_TRUE(AuthService::currentUser().has_value());
    EXPECT_FALSE(AuthService::currentUser()->emailVerified);

    const Command listing = stackCommand({QStringLiteral("mail")});
    ASSERT_EQ(listing.exitCode, 0) << qPrintable(listing.err);
    // Looks for the address as well as the kind, since the shared stack also holds mail from other
    // tests.
    const int number = messageNumber(listing.out, QStringLiteral("verification"), email);
    ASSERT_GT(number, 0) << qPrintable(listing.out);
    // Mail that arrives after the listing leaves the listed numbers as they were.
    runTask(AuthService::requestPasswordReset(email));

    const Command opened = stackCommand({QStringLiteral("mail"), QStringLiteral("--open"), QString::number(number)});
    ASSERT_EQ(opened.exitCode, 0) << qPrintable(opened.err);
    // The output names the address, which shows that the number led to this newcomer's message.
    EXPECT_TRUE(opened.out.contains(email)) << qPrintable(opened.out);

    // "I have verified my email" now finds the address verified.
    ASSERT_TRUE(runTask(AuthService::refreshEmailVerification()));
    // The refresh has to update the user the service holds, not just return true.
    EXPECT_TRUE(AuthService::currentUser()->emailVerified);

    // The message stays listed, marked as used, and cannot be followed twice.
    const Command after = stackCommand({QStringLiteral("mail")});
    // The mark follows the address after two blanks, and the reset mail to the same address cannot
    // match, as its link was not followed.
    EXPECT_TRUE(after.out.contains(QStringLiteral("%1  (used)").arg(email))) << qPrintable(after.out);
    EXPECT_NE(stackCommand({QStringLiteral("mail"), QStringLiteral("--open"), QString::number(number)}).exitCode, 0);
    // A number that belongs to no message has to fail with an exit code as well.
    EXPECT_NE(stackCommand({QStringLiteral("mail"), QStringLiteral("--open"), QStringLiteral("100000")}).exitCode, 0);
}

TEST_F(LocalStackNewcomerTest, TheDemoCompanyIsMadeOnceAndItsOwnerSignsIn)
{
    const Command first = stackCommand({QStringLiteral("demo")});
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
    // The second run has to find the company of the first and leave it as it is.
    const Command second = stackCommand({QStringLiteral("demo")});
    ASSERT_EQ(second.exitCode, 0) << qPrintable(second.err);

    // The same owner, password and rows after the second run.
    const QString owner = lineStarting(first.out, QStringLiteral("owner: "));
    // The line holds the account's id besides its address. Comparing the whole line below
    // therefore catches an owner who was made anew under the same address.
    EXPECT_TRUE(owner.startsWith(QStringLiteral("demo@example.com (id "))) << qPrintable(first.out);
    EXPECT_EQ(lineStarting(second.out, QStringLiteral("owner: ")), owner);
    const QString rows = lineStarting(first.out, QStringLiteral("rows: "));
    EXPECT_EQ(lineStarting(second.out, QStringLiteral("rows: ")), rows);
    // The blank after "companies=1 " matters: without it, a count such as 10 would pass too. The
    // other entries are only checked for being listed.
    for (const char *filled : {"companies=1 ", "invoices=", "quotes=", "products=", "clients=", "expenses=",
                               "team_members="})
        EXPECT_TRUE(rows.contains(QLatin1String(filled))) << filled << " in " << qPrintable(rows);
    // Catches any count of zero, while 10 or 20 pass because their zero does not follow the equals
    // sign directly.
    EXPECT_FALSE(rows.contains(QStringLiteral("=0"))) << qPrintable(rows);
    // Keeps the first word and drops whatever the script prints after it, so the demo password
    // must not contain a blank.
    const QString password = lineStarting(second.out, QStringLiteral("password: ")).section(QLatin1Char(' '), 0, 0);
    ASSERT_FALSE(password.isEmpty());
    EXPECT_EQ(lineStarting(first.out, QStringLiteral("password: ")).section(QLatin1Char(' '), 0, 0), password);

    const identity::IdentityUser user = runTask(AuthService::signIn(QStringLiteral("demo@example.com"), password));
    EXPECT_TRUE(user.emailVerified);
    ASSERT_TRUE(SupabaseService::currentUser().has_value());
    // The id in the script's owner line must be that of the backend user, which shows that the
    // sign-in opened the seeded account and no new one.
    EXPECT_TRUE(owner.contains(SupabaseService::currentUser()->id));
    // An owner without a company would sign in just as well, so the link to one is checked
    // separately.
    EXPECT_TRUE(runTask(SupabaseService::getCompanyId()).has_value());
}

// The demo owner's clients, expenses and fleet as the program shows them, for a look.
TEST_F(LocalStackNewcomerTest, PicturesOfTheDemoCompany)
{
    // Runs the command again so that this test also works alone; a company made earlier is simply
    // kept.
    const Command demo = stackCommand({QStringLiteral("demo")});
    ASSERT_EQ(demo.exitCode, 0) << qPrintable(demo.err);
    const QString password = lineStarting(demo.out, QStringLiteral("password: ")).section(QLatin1Char(' '), 0, 0);
    runTask(AuthService::signIn(QStringLiteral("demo@example.com"), password));

    AppTheme::apply(ThemePreset::all().front());
    // Applies to the whole process, which is why the last line of the test sets it back to 1.
    UiTiming::setScale(0);
    router::Router::Options options;
    // The router takes a single table, so the routes of the three areas are gathered into one, the
    // later ones moved instead of copied.
    options.routes = customersRoutes();
    for (router::Route &route : backOfficeRoutes())
        options.routes.push_back(std::move(route));
    for (router::Route &route : fleetRoutes())
        options.routes.push_back(std::move(route));
    options.initialLocation = QStringLiteral("/clients");
    // The options are moved in and must not be used after this line.
    router::Router appRouter(std::move(options));
    // Declared after the router, so the view that refers to it is destroyed first.
    RouterView view(appRouter);
    view.resize(1440, 920);
    view.show();
    // Pending events are handled before the grab, so that layout and repaint work still in the
    // queue gets into the picture. Nothing compares the images; they are kept for people to look
    // at.
    const auto picture = [&](const char *name) {
        QCoreApplication::processEvents();
        view.grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QLatin1String(name)));
    };

    // The cast gives null while another page is showing, so one condition covers both the arrival
    // at the screen and the end of its loading.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto *screen = qobject_cast<ClientsScreen *>(view.currentPage());
        return screen && !screen->isLoading();
    }, 10000));
    picture("demo_company_clients.png");
    // Navigation reuses the same view and session, so each picture shows the data of the same
    // signed-in owner.
    appRouter.go(QStringLiteral("/finance/expenses"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto *screen = qobject_cast<ExpensesScreen *>(view.currentPage());
        return screen && !screen->isLoading();
    }, 10000));
    picture("demo_company_expenses.png");
    appRouter.go(QStringLiteral("/fleet"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto *screen = qobject_cast<FleetDashboardScreen *>(view.currentPage());
        return screen && !screen->isLoading();
    }, 10000));
    picture("demo_company_fleet.png");
    appRouter.go(QStringLiteral("/compliance/documents"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto *screen = qobject_cast<DocumentVaultScreen *>(view.currentPage());
        return screen && !screen->isLoading();
    }, 10000));
    picture("demo_company_vault.png");
    // The waits above use EXPECT, so a screen that fails to load in time does not keep the test
    // from reaching this line.
    UiTiming::setScale(1);
}

} // namespace
} // namespace kestrel
