// The program's route table behind the session rules: the first location, paths reaching their
// screens (fixed segments before ids), the trip editor's extra data, and a sign-out while a shell
// page is shown, delivered by the identity provider's refresh signal.
#include "app/shell/app_shell.h"
#include "app/core/auth_refresh_notifier.h"
#include "app/shell/app_router.h"
#include "app/shell/route_error_page.h"
#include "app/shell/route_placeholder_screen.h"
#include "app/shell/router_view.h"
#include "app/shell/shell_placeholder_frame.h"
#include "platform/identity/identity_client.h"
#include "platform/router/router.h"
#include "platform/secrets/memory_credential_store.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrel;

// Builds the real route table over session facts that the tests set by hand, then checks where
// navigation ends and which widget is shown. The router asks for the facts through a callback, so
// a test changes m_facts and then builds a router, navigates or calls identityChanged() to have
// the rules applied. RouterView turns the current route into a page, which the tests identify by
// its type or screen name. The router and view are locals of each test and so are gone before the
// fixture members they depend on.
class AppRouterTest : public testing::Test {
protected:
    // The callback captures the fixture and reads m_facts when it is called, so a router that
    // already exists sees later changes. The caller owns the result and must drop it before the
    // fixture ends.
    std::unique_ptr<router::Router> makeRouter()
    {
        return std::unique_ptr<router::Router>(createAppRouter(m_refresh, nullptr, [this] { return m_facts; }));
    }

    // Leaves companionSession and onBypassList as they are, so it can be combined with a companion
    // session.
    void signInVerifiedOwner()
    {
        m_facts.identityUser = true;
        m_facts.emailVerified = true;
    }

    // What the identity provider's auth event does: the notifier fires and the router refreshes.
    void identityChanged() { Q_EMIT m_refresh.notified(); }

    // A default value means nobody is signed in: a router built on it opens at "/login".
    SessionFacts m_facts;
    // The order of these three members is required: the identity client takes the store and the
    // notifier takes the client, so each must be constructed after, and destroyed before, what it
    // refers to.
    secrets::MemoryCredentialStore m_store;
    identity::IdentityClient m_identity{identity::IdentityOptions{}, m_store};
    AuthRefreshNotifier m_refresh{m_identity};
};

// The flags add up from step to step and each step uses a new router. The companion session stays
// set while the owner signs in, so the last two results show the owner's state outranking it;
// emailVerified stays false, so only the bypass list opens the dashboard.
TEST_F(AppRouterTest, OpensWhereTheSessionBelongs)
{
    EXPECT_EQ(makeRouter()->location(), "/login");
    m_facts.companionSession = true;
    EXPECT_EQ(makeRouter()->location(), "/w/clock");
    m_facts.identityUser = true;
    EXPECT_EQ(makeRouter()->location(), "/email-verified");
    m_facts.onBypassList = true;
    EXPECT_EQ(makeRouter()->location(), "/dashboard");
}

TEST_F(AppRouterTest, PathsReachTheirScreens)
{
    // Without an owner the first rule would send the owner paths to "/login". A verified owner may
    // also open the "/w" paths, so one session serves the whole table.
    signInVerifiedOwner();
    auto appRouter = makeRouter();
    RouterView view(*appRouter);
    const struct {
        const char *location;
        const char *screen;
        const char *shell; // nullptr: a top-level page without a frame
    } cases[] = {
        {"/reset-password?oobCode=abc", "ResetPasswordScreen", nullptr},
        {"/forgot-password", "ForgotPasswordScreen", nullptr},
        {"/quotes/create?clientName=Acme", "CreateQuoteScreen", "owner"},
        {"/quotes/q1/edit", "CreateQuoteScreen", "owner"},
        {"/products/add", "AddProductScreen", "owner"},
        {"/products/p1", "AddProductScreen", "owner"},
        {"/compliance", "ComplianceVaultScreen", "owner"},
        {"/compliance/bo-register", "BORegisterScreen", "owner"},
        {"/compliance/documents", "DocumentVaultScreen", "owner"},
        {"/hr", "TeamScreen", "owner"},
        {"/hr/add", "AddMemberScreen", "owner"},
        {"/hr/m1/edit", "AddMemberScreen", "owner"},
        {"/clients", "ClientsScreen", "owner"},
        {"/clients/add", "AddClientScreen", "owner"},
        {"/clients/c1", "ClientDetailScreen", "owner"},
        {"/clients/c1/edit", "AddClientScreen", "owner"},
        {"/deals", "DealsScreen", "owner"},
        {"/deals/add?clientName=Acme", "AddDealScreen", "owner"},
        {"/deals/d1/edit", "AddDealScreen", "owner"},
        {"/w/projects/add", "CompanionAddProjectScreen", "companion"},
        {"/w/projects/p1/edit", "CompanionAddProjectScreen", "companion"},
        {"/w/projects/p1/tasks/add", "CompanionTaskEditScreen", "companion"},
        {"/w/support/add", "CompanionAddTicketScreen", "companion"},
        {"/w/support/t1", "CompanionTicketDetailScreen", "companion"},
        {"/w/fleet/trips/t1/edit", "CompanionTripEditScreen", "companion"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        appRouter->go(QString::fromUtf8(c.location));
        // A redirect would leave another page on view, so the test ends here before judging the
        // wrong screen.
        ASSERT_EQ(appRouter->location(), c.location);
        auto *screen = view.currentPage()->findChild<RoutePlaceholderScreen *>();
        // findChild looks only at descendants, so a page that is itself the placeholder needs this
        // second look.
        if (!screen)
            screen = qobject_cast<RoutePlaceholderScreen *>(view.currentPage());
        // Built screens are named by their class (inside the owner shell, its content's); the rest by
        // their placeholder.
        QWidget *built = view.currentPage();
        if (auto *ownerShell = qobject_cast<AppShell *>(built))
            built = ownerShell->content();
        // className() includes the namespace, and the last section after "::" drops it:
        // "kestrel::ClientsScreen" becomes "ClientsScreen".
        const QString shown = screen ? screen->screenName()
                                     : QString::fromLatin1(built->metaObject()->className()).section(QStringLiteral("::"), -1);
        EXPECT_EQ(shown.toStdString(), c.screen);
        const QString shell = QString::fromUtf8(c.shell ? c.shell : "");
        // Both frames are checked on each row, so an owner page must be in an AppShell and also
        // not in a companion frame, and the reverse for a companion page.
        EXPECT_EQ(qobject_cast<AppShell *>(view.currentPage()) != nullptr, shell == "owner");
        EXPECT_EQ(qobject_cast<ShellPlaceholderFrame *>(view.currentPage()) != nullptr, shell == "companion");
    }
    // A path no area builds ends on the error page.
    appRouter->go("/inbox");
    EXPECT_TRUE(appRouter->current().failed());
    EXPECT_NE(qobject_cast<RouteErrorPage *>(view.currentPage()), nullptr);
}

TEST_F(AppRouterTest, TripEditorTakesAMapOrNothing)
{
    m_facts.companionSession = true;
    auto appRouter = makeRouter();
    RouterView view(*appRouter);

    appRouter->push("/w/fleet/trips/t1/edit", QVariantMap{{"id", "t1"}});
    EXPECT_NE(view.currentPage()->findChild<RoutePlaceholderScreen *>(), nullptr);
    appRouter->go("/w/fleet/trips/t1/edit");
    EXPECT_NE(view.currentPage()->findChild<RoutePlaceholderScreen *>(), nullptr);
    // The path is the one already shown and only the extra data differs, so the router has to
    // build the page again for the error page to appear.
    appRouter->go("/w/fleet/trips/t1/edit", QStringLiteral("not a trip"));
    EXPECT_NE(qobject_cast<RouteErrorPage *>(view.currentPage()), nullptr);
}

TEST_F(AppRouterTest, SignOutOnAShellPageLandsOnItsSignInPage)
{
    for (const bool companion : {false, true}) {
        SCOPED_TRACE(companion ? "with a companion session" : "without a companion session");
        // Clears the companion flag and the sign-out of the previous pass, so both passes start
        // from the same verified owner.
        m_facts = {};
        signInVerifiedOwner();
        auto appRouter = makeRouter();
        appRouter->go("/invoices/i1/edit");
        ASSERT_EQ(appRouter->location(), "/invoices/i1/edit");

        // emailVerified stays true here: identityUser alone decides that the owner is gone.
        m_facts.identityUser = false;
        m_facts.companionSession = companion;
        identityChanged();
        EXPECT_EQ(appRouter->location(), companion ? "/w/clock" : "/login");
        // The edit page must not remain beneath the new page, where going back would return to it
        // after the sign-out.
        EXPECT_FALSE(appRouter->canPop());
    }
}

TEST_F(AppRouterTest, UnverifiedSignInIsHeldAtTheVerificationPage)
{
    auto appRouter = makeRouter();
    ASSERT_EQ(appRouter->location(), "/login");
    m_facts.identityUser = true;
    identityChanged();
    EXPECT_EQ(appRouter->location(), "/email-verified");
    // A push is redirected just as a go is, so the held owner cannot stack a page over the
    // verification page.
    appRouter->push("/quotes");
    EXPECT_EQ(appRouter->location(), "/email-verified");

    // No refresh is fired this time: the navigation below reads the facts afresh, and "/login"
    // leads a verified owner on to "/dashboard".
    m_facts.emailVerified = true;
    appRouter->go("/login");
    EXPECT_EQ(appRouter->location(), "/dashboard");
}

} // namespace
