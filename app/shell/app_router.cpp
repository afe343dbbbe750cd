/*
 * Assembles the route table from the areas' own lists and builds the router that runs on it.
 * Public routes stand at the top level, the owner's areas share one shell and the companion routes
 * sit in another. The opening location and every redirect come from AppRedirect, fed with the
 * session facts.
 */
#include "app/shell/app_router.h"

#include "app/account/account_routes.h"
#include "app/back_office/back_office_routes.h"
#include "app/companion/companion_routes.h"
#include "app/core/auth_refresh_notifier.h"
#include "app/customers/customers_routes.h"
#include "app/fleet/fleet_routes.h"
#include "app/home/home_routes.h"
#include "app/sales/sales_routes.h"
#include "app/settings/settings_provider.h"
#include "app/shell/app_redirect.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_placeholder_frame.h"
#include "platform/router/router.h"

#include <iterator>

namespace kestrel {

namespace {

using router::Route;
using router::RouteState;

// Takes the lists by value and moves their routes out, left to right, so the table keeps the order
// of the arguments.
template<typename... Lists>
std::vector<Route> concat(Lists... lists)
{
    std::vector<Route> routes;
    (routes.insert(routes.end(), std::make_move_iterator(lists.begin()), std::make_move_iterator(lists.end())), ...);
    return routes;
}

Route::ShellBuilder ownerShell()
{
    return [](const RouteState &state, QObject *child) {
        // settingsProvider() is called when a shell is built, not when the table is, so the shell
        // gets the holder of that moment. A child that is no widget casts to null, which AppShell
        // accepts.
        return new AppShell(qobject_cast<QWidget *>(child), state.location, settingsProvider());
    };
}

Route::ShellBuilder placeholderShell(const QString &name)
{
    // The name is captured by copy because the builder outlives this call.
    return [name](const RouteState &, QObject *child) {
        return new ShellPlaceholderFrame(name, qobject_cast<QWidget *>(child));
    };
}

} // namespace

std::vector<Route> appRoutes()
{
    // Each area owns its list; an area that lands adds its list here.
    std::vector<Route> routes = concat(accountRoutes(), homePublicRoutes(), companionPublicRoutes());
    routes.push_back(Route::shell(ownerShell(), concat(homeRoutes(), salesRoutes(), customersRoutes(), backOfficeRoutes(), fleetRoutes())));
    routes.push_back(Route::shell(placeholderShell(QStringLiteral("Kestrel Companion")), companionRoutes()));
    return routes;
}

router::Router *createAppRouter(AuthRefreshNotifier &refresh, QObject *parent, SessionFacts::Source facts)
{
    router::Router::Options options;
    options.routes = appRoutes();
    options.initialLocation = AppRedirect::firstLocation(facts());
    // The source is copied into the lambda, which outlives this function.
    options.redirect = [facts](const QString &location) -> QCoro::Task<std::optional<QString>> {
        co_return AppRedirect::redirect(facts(), location);
    };
    auto *appRouter = new router::Router(std::move(options), parent);
    appRouter->refreshOn(&refresh, &AuthRefreshNotifier::notified);
    return appRouter;
}

} // namespace kestrel
