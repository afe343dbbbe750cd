/*
 * Builds the companion's route tables out of placeholder pages. The trip editor is the exception:
 * its own builder checks the navigation's extra data before it makes the page. Child routes have
 * paths without a leading slash, written relative to the parent that holds them.
 */
#include "app/companion/companion_routes.h"

#include "app/shell/placeholder_route.h"
#include "app/shell/route_placeholder_screen.h"

#include <QVariantMap>

#include <stdexcept>

namespace kestrel {

using router::Route;
using router::RouteState;

namespace {

Route page(QString path, const QString &screenName, std::vector<Route> children = {})
{
    return placeholderRoute(std::move(path), screenName, std::move(children));
}

// The trip editor takes its trip from the navigation's extra data: a map of text keys, or nothing
// (a typed or restored location) for an empty trip. Anything else cannot be a trip.
Route::Builder tripEditor()
{
    // The check runs when the page is built for a navigation, not when the table is made, so a
    // wrong extra fails that navigation and not start-up.
    return [](const RouteState &state) {
        // isValid() comes first so that an absent extra passes. A QVariantMap passes too, while a
        // QString or a QVariantHash throws.
        if (state.extra.isValid() && state.extra.typeId() != QMetaType::QVariantMap)
            throw std::invalid_argument("the trip editor needs the trip as a map of text keys");
        return new RoutePlaceholderScreen(QStringLiteral("CompanionTripEditScreen"), state);
    };
}

} // namespace

std::vector<Route> companionPublicRoutes()
{
    // Kept apart from companionRoutes so that sign-in can be registered outside the shell's pages.
    return {page(QStringLiteral("/w/login"), QStringLiteral("CompanionLoginScreen"))};
}

std::vector<Route> companionRoutes()
{
    // Adding and editing share one screen name for projects, and likewise for tasks; the edit
    // paths differ by carrying ":projectId" or ":taskId". Under "/w/support", "add" stands before
    // ":ticketId", because a router that takes the first match would otherwise read "add" as a
    // ticket's id. The names in the paths, such as ":tripId", are the keys of the path's
    // parameters, so renaming one affects the screen that reads it.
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

} // namespace kestrel
