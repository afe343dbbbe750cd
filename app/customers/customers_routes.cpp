/*
 * Maps customer locations to the screens that show them: clients, deals, projects, job cards and
 * support tickets. Each area has a list at its top path and nested routes for adding, viewing or
 * editing where it has them. A builder takes ids from the path and optional starting values from
 * the query, and hands them to the constructor of a new screen. The screens do their own loading,
 * so this table holds no data and checks no id.
 */
#include "app/customers/customers_routes.h"

#include "app/customers/clients/add_client_screen.h"
#include "app/customers/clients/client_detail_screen.h"
#include "app/customers/clients/clients_screen.h"
#include "app/customers/deals/add_deal_screen.h"
#include "app/customers/deals/deals_screen.h"
#include "app/customers/tickets/add_ticket_screen.h"
#include "app/customers/tickets/ticket_detail_screen.h"
#include "app/customers/tickets/tickets_screen.h"
#include "app/customers/work/add_job_card_screen.h"
#include "app/customers/work/add_project_screen.h"
#include "app/customers/work/job_card_detail_screen.h"
#include "app/customers/work/job_cards_screen.h"
#include "app/customers/work/project_detail_screen.h"
#include "app/customers/work/projects_screen.h"

namespace kestrel {

using router::Route;
using router::RouteState;

// Building the table constructs no screen; that happens when a builder is called. The builders
// capture nothing, so they stay valid after this function returns. Each call makes a new widget
// without passing a parent, which leaves its ownership to the caller.
std::vector<Route> customersRoutes()
{
    // "add" comes before the id routes, so /clients/add never opens a client page.
    return {
        Route::path(QStringLiteral("/clients"), [](const RouteState &) { return new ClientsScreen; },
                    {
                        Route::path(QStringLiteral("add"), [](const RouteState &) { return new AddClientScreen; }),
                        Route::path(QStringLiteral(":clientId"),
                                    [](const RouteState &state) {
                                        // The id is passed on as the text found in the path:
                                        // /clients/42 gives "42".
                                        return new ClientDetailScreen(state.pathParameter(QStringLiteral("clientId")));
                                    }),
                        Route::path(QStringLiteral(":clientId/edit"),
                                    [](const RouteState &state) {
                                        // The same screen class as for "add", here given an id:
                                        // /clients/42/edit passes "42".
                                        return new AddClientScreen(state.pathParameter(QStringLiteral("clientId")));
                                    }),
                    }),
        Route::path(QStringLiteral("/deals"), [](const RouteState &) { return new DealsScreen; },
                    {
                        Route::path(QStringLiteral("add"),
                                    [](const RouteState &state) {
                                        // The query carries the client a deal is started from:
                                        // /deals/add?clientId=42&clientName=Acme opens a form
                                        // linked to 42, with Acme as client and in the suggested
                                        // title. dealId is left out and so stays empty, which
                                        // makes the form add a deal.
                                        return new AddDealScreen(
                                            {.clientId = state.queryParameter(QStringLiteral("clientId")),
                                             .clientName = state.queryParameter(QStringLiteral("clientName"))});
                                    }),
                        Route::path(QStringLiteral(":dealId/edit"),
                                    [](const RouteState &state) {
                                        // With dealId set the form loads that deal and ignores any
                                        // client in the query. Deals have no page of their own
                                        // beside this one, so a bare /deals/42 has no route here.
                                        return new AddDealScreen(
                                            {.dealId = state.pathParameter(QStringLiteral("dealId"))});
                                    }),
                    }),
        Route::path(QStringLiteral("/projects"), [](const RouteState &) { return new ProjectsScreen; },
                    {
                        Route::path(QStringLiteral("add"),
                                    [](const RouteState &state) {
                                        // As with deals, the client comes from the query and the
                                        // missing projectId marks a new project.
                                        return new AddProjectScreen(
                                            {.clientId = state.queryParameter(QStringLiteral("clientId")),
                                             .clientName = state.queryParameter(QStringLiteral("clientName"))});
                                    }),
                        Route::path(QStringLiteral(":projectId"),
                                    [](const RouteState &state) {
                                        return new ProjectDetailScreen(state.pathParameter(QStringLiteral("projectId")));
                                    }),
                        Route::path(QStringLiteral(":projectId/edit"),
                                    [](const RouteState &state) {
                                        // Only the id is handed over; the client fields keep their
                                        // defaults.
                                        return new AddProjectScreen(
                                            {.projectId = state.pathParameter(QStringLiteral("projectId"))});
                                    }),
                    }),
        Route::path(QStringLiteral("/jobcards"), [](const RouteState &) { return new JobCardsScreen; },
                    {
                        Route::path(QStringLiteral("add"),
                                    [](const RouteState &state) {
                                        // A new job card takes its project from the query, since
                                        // the path has no id at this point.
                                        return new AddJobCardScreen(state.queryParameter(QStringLiteral("projectId")));
                                    }),
                        Route::path(QStringLiteral(":jobCardId"),
                                    [](const RouteState &state) {
                                        return new JobCardDetailScreen(state.pathParameter(QStringLiteral("jobCardId")));
                                    }),
                    }),
        Route::path(QStringLiteral("/support"), [](const RouteState &) { return new TicketsScreen; },
                    {
                        Route::path(QStringLiteral("add"), [](const RouteState &) { return new AddTicketScreen; }),
                        Route::path(QStringLiteral(":ticketId/edit"),
                                    [](const RouteState &state) {
                                        return new AddTicketScreen(state.pathParameter(QStringLiteral("ticketId")));
                                    }),
                        Route::path(QStringLiteral(":ticketId"),
                                    [](const RouteState &state) {
                                        // A bare ticket id opens the ticket's page, while the
                                        // longer path above, ending in /edit, opens the form.
                                        return new TicketDetailScreen(state.pathParameter(QStringLiteral("ticketId")));
                                    }),
                    }),
    };
}

} // namespace kestrel
