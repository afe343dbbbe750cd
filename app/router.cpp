/*
 * Builds the app's route table and the router that runs on it. appRoutes joins three lists: public
 * routes with no shell around them, owner routes drawn inside AppShell, and companion routes drawn
 * inside a placeholder frame. A handful of public routes open real screens; the others build a
 * placeholder that carries the name of the screen to come. createAppRouter gives the table to a
 * new router, with a start location and a redirect that AppRedirect works out from the session
 * facts, and ties the router to the notifier's signal.
 */
#include "app/router.h"

#include "app/app_shell.h"
#include "app/core/app_redirect.h"
#include "app/core/auth_refresh_notifier.h"
#include "app/providers/settings_provider.h"
#include "app/screens/auth/email_verified_screen.h"
#include "app/screens/auth/forgot_password_screen.h"
#include "app/screens/auth/login_screen.h"
#include "app/screens/auth/reset_password_screen.h"
#include "app/screens/auth/signup_screen.h"
#include "app/widgets/route_placeholder_screen.h"
#include "app/widgets/shell_placeholder_frame.h"
#include "platform/router/router.h"

#include <QVariantMap>

#include <stdexcept>

namespace kestrel {

namespace {

using router::Route;
using router::RouteState;

// A screen that is not built yet: the route stands, showing what it would open.
Route::Builder placeholder(const QString &screenName)
{
    // The name is captured by value because the builder runs long after this function has
    // returned, once for each time the route is opened.
    return [screenName](const RouteState &state) { return new RoutePlaceholderScreen(screenName, state); };
}

// Child paths are written without a leading slash, since they continue the parent's path: "create"
// under "/quotes" stands for "/quotes/create". To put a finished screen in place of a placeholder,
// swap the page() call for Route::path with a builder of its own and pass the same children, or
// the nested routes are lost.
Route page(QString path, const QString &screenName, std::vector<Route> children = {})
{
    return Route::path(std::move(path), placeholder(screenName), std::move(children));
}

// The trip editor takes its trip from the navigation's extra data: a map of text keys, or nothing
// (a typed or restored location) for an empty trip. Anything else cannot be a trip.
Route::Builder tripEditor()
{
    // The check sits inside the builder, so a wrong argument throws when the route is opened and
    // not when the table is built.
    return [](const RouteState &state) {
        // An invalid QVariant means that no extra data came and passes. A QVariantMap passes too,
        // even an empty one, while a QString or a QVariantHash throws, because the type id must
        // match exactly and no conversion is tried.
        if (state.extra.isValid() && state.extra.typeId() != QMetaType::QVariantMap)
            throw std::invalid_argument("the trip editor needs the trip as a map of text keys");
        return new RoutePlaceholderScreen(QStringLiteral("CompanionTripEditScreen"), state);
    };
}

// These routes stay outside both shells, so they appear without the navigation around them. That
// is why "/w/login" is listed here and not with the other "/w" routes, which would put the
// companion frame around it.
std::vector<Route> publicRoutes()
{
    return {
        Route::path(QStringLiteral("/login"), [](const RouteState &) { return LoginScreen::page(); }),
        Route::path(QStringLiteral("/signup"), [](const RouteState &) { return new SignupScreen; }),
        Route::path(QStringLiteral("/email-verified"), [](const RouteState &) { return new EmailVerifiedScreen; }),
        Route::path(QStringLiteral("/forgot-password"), [](const RouteState &) { return new ForgotPasswordScreen; }),
        Route::path(QStringLiteral("/reset-password"), [](const RouteState &) { return new ResetPasswordScreen; }),
        page(QStringLiteral("/w/login"), QStringLiteral("CompanionLoginScreen")),
    };
}

// Areas whose screens are built by their own teams join this list as they land.
std::vector<Route> ownerRoutes()
{
    // Adding and editing share one screen name, and the id in the path tells the two apart:
    // "/quotes/create" has none, "/quotes/:quoteId/edit" has one. Under "/products" the literal
    // "add" stands ahead of ":productId", a single segment that the word "add" would fit as well,
    // so keep the literal first.
    return {
        page(QStringLiteral("/quotes"), QStringLiteral("QuotesScreen"),
             {page(QStringLiteral("create"), QStringLiteral("CreateQuoteScreen")),
              page(QStringLiteral(":quoteId/edit"), QStringLiteral("CreateQuoteScreen"))}),
        page(QStringLiteral("/invoices"), QStringLiteral("InvoicesScreen"),
             {page(QStringLiteral("create"), QStringLiteral("CreateInvoiceScreen")),
              page(QStringLiteral(":invoiceId/edit"), QStringLiteral("CreateInvoiceScreen"))}),
        page(QStringLiteral("/finance/expenses"), QStringLiteral("ExpensesScreen"),
             {page(QStringLiteral("add"), QStringLiteral("AddExpenseScreen")),
              page(QStringLiteral(":expenseId/edit"), QStringLiteral("AddExpenseScreen"))}),
        page(QStringLiteral("/finance/funds"), QStringLiteral("FundsScreen")),
        page(QStringLiteral("/products"), QStringLiteral("ProductsScreen"),
             {page(QStringLiteral("add"), QStringLiteral("AddProductScreen")),
              page(QStringLiteral(":productId"), QStringLiteral("AddProductScreen"))}),
        page(QStringLiteral("/hr"), QStringLiteral("TeamScreen"),
             {page(QStringLiteral("add"), QStringLiteral("AddMemberScreen")),
              page(QStringLiteral(":memberId/edit"), QStringLiteral("AddMemberScreen"))}),
        page(QStringLiteral("/admin/timesheets"), QStringLiteral("AdminTimesheetExportScreen")),
        page(QStringLiteral("/compliance"), QStringLiteral("ComplianceVaultScreen"),
             {page(QStringLiteral("bo-register"), QStringLiteral("BORegisterScreen")),
              page(QStringLiteral("documents"), QStringLiteral("DocumentVaultScreen"))}),
        page(QStringLiteral("/sars"), QStringLiteral("SarsReportingScreen"),
             {page(QStringLiteral("calculator"), QStringLiteral("TaxCalculatorScreen"))}),
    };
}

std::vector<Route> companionRoutes()
{
    // Some paths here are spelled out in full beside their parent, such as "/w/projects/add" next
    // to "/w/projects", and are siblings in the table, not children. As under "/products", the
    // literal "add" of "/w/support" comes before ":ticketId".
    return {
        page(QStringLiteral("/w/clock"), QStringLiteral("CompanionClockScreen")),
        page(QStringLiteral("/w/clients"), QStringLiteral("CompanionClientsScreen"),
             {page(QStringLiteral("add"), QStringLiteral("CompanionAddClientScreen"))}),
        page(QStringLiteral("/w/finance/expenses/add"), QStringLiteral("CompanionAddExpenseScreen")),
        page(QStringLiteral("/w/finance/funds"), QStringLiteral("CompanionFundsScreen")),
        page(QStringLiteral("/w/finance/transactions"), QStringLiteral("CompanionTransactionsScreen")),
        page(QStringLiteral("/w/projects"), QStringLiteral("CompanionProjectsScreen")),
        page(QStringLiteral("/w/projects/add"), QStringLiteral("CompanionAddProjectScreen")),
        page(QStringLiteral("/w/projects/:projectId/edit"), QStringLiteral("CompanionAddProjectScreen")),
        page(QStringLiteral("/w/projects/:projectId/tasks"), QStringLiteral("CompanionProjectTasksScreen"),
             {page(QStringLiteral("add"), QStringLiteral("CompanionTaskEditScreen")),
              page(QStringLiteral(":taskId/edit"), QStringLiteral("CompanionTaskEditScreen"))}),
        page(QStringLiteral("/w/jobcards/add"), QStringLiteral("CompanionAddJobCardScreen")),
        page(QStringLiteral("/w/chat"), QStringLiteral("CompanionChatScreen")),
        page(QStringLiteral("/w/fleet/inspection"), QStringLiteral("CompanionInspectionScreen")),
        page(QStringLiteral("/w/fleet/trips"), QStringLiteral("CompanionTripHistoryScreen"),
             {Route::path(QStringLiteral(":tripId/edit"), tripEditor())}),
        page(QStringLiteral("/w/fleet/my-vehicle-report"), QStringLiteral("CompanionVehicleReportScreen")),
        page(QStringLiteral("/w/support"), QStringLiteral("CompanionTicketsScreen"),
             {page(QStringLiteral("add"), QStringLiteral("CompanionAddTicketScreen")),
              page(QStringLiteral(":ticketId"), QStringLiteral("CompanionTicketDetailScreen"))}),
    };
}

Route::ShellBuilder ownerShell()
{
    // settingsProvider() is called when a shell is built, not when the table is. The cast gives
    // null for a child that is not a widget, and that null is passed on to AppShell.
    return [](const RouteState &state, QObject *child) {
        return new AppShell(qobject_cast<QWidget *>(child), state.location, settingsProvider());
    };
}

Route::ShellBuilder placeholderShell(const QString &name)
{
    return [name](const RouteState &, QObject *child) {
        return new ShellPlaceholderFrame(name, qobject_cast<QWidget *>(child));
    };
}

} // namespace

// The order is public, owner, companion. A new route belongs in the list whose surroundings it
// needs, as the list alone decides which shell is drawn around it.
std::vector<Route> appRoutes()
{
    std::vector<Route> routes = publicRoutes();
    routes.push_back(Route::shell(ownerShell(), ownerRoutes()));
    routes.push_back(Route::shell(placeholderShell(QStringLiteral("Kestrel Companion")), companionRoutes()));
    return routes;
}

router::Router *createAppRouter(AuthRefreshNotifier &refresh, QObject *parent, SessionFacts::Source facts)
{
    router::Router::Options options;
    options.routes = appRoutes();
    // The session facts are read here, before the router exists, so the source must be able to
    // answer by the time this function is called.
    options.initialLocation = AppRedirect::firstLocation(facts());
    // The source is captured by value and asked again at each redirect, so a sign-in or sign-out
    // since the last navigation counts. A QCoro task starts at once and this body never suspends,
    // so `location` is read while the caller's string still exists; copy it first if a co_await is
    // ever added before its use.
    options.redirect = [facts](const QString &location) -> QCoro::Task<std::optional<QString>> {
        co_return AppRedirect::redirect(facts(), location);
    };
    // The options are moved from, so they must be complete by this line. The parent, when there is
    // one, owns the router.
    auto *appRouter = new router::Router(std::move(options), parent);
    appRouter->refreshOn(&refresh, &AuthRefreshNotifier::notified);
    return appRouter;
}

} // namespace kestrel
