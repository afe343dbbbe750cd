#include "app/customers/customers_routes.h"

#include "app/customers/clients/add_client_screen.h"
#include "app/customers/clients/client_detail_screen.h"
#include "app/customers/clients/clients_screen.h"
#include "app/customers/work/add_project_screen.h"
#include "app/customers/work/projects_screen.h"

namespace kestrel {

using router::Route;
using router::RouteState;

std::vector<Route> customersRoutes()
{
    // "add" comes before ":clientId", so /clients/add never opens a client page.
    return {
        Route::path(QStringLiteral("/clients"), [](const RouteState &) { return new ClientsScreen; },
                    {
                        Route::path(QStringLiteral("add"), [](const RouteState &) { return new AddClientScreen; }),
                        Route::path(QStringLiteral(":clientId"),
                                    [](const RouteState &state) {
                                        return new ClientDetailScreen(state.pathParameter(QStringLiteral("clientId")));
                                    }),
                        Route::path(QStringLiteral(":clientId/edit"),
                                    [](const RouteState &state) {
                                        return new AddClientScreen(state.pathParameter(QStringLiteral("clientId")));
                                    }),
                    }),
        Route::path(QStringLiteral("/projects"), [](const RouteState &) { return new ProjectsScreen; },
                    {
                        Route::path(QStringLiteral("add"),
                                    [](const RouteState &state) {
                                        return new AddProjectScreen(
                                            {.clientId = state.queryParameter(QStringLiteral("clientId")),
                                             .clientName = state.queryParameter(QStringLiteral("clientName"))});
                                    }),
                        Route::path(QStringLiteral(":projectId/edit"),
                                    [](const RouteState &state) {
                                        return new AddProjectScreen(
                                            {.projectId = state.pathParameter(QStringLiteral("projectId"))});
                                    }),
                    }),
    };
}

} // namespace kestrel
