#include "app/back_office/back_office_routes.h"

#include "app/back_office/compliance/bo_register_screen.h"
#include "app/back_office/team/add_member_screen.h"
#include "app/back_office/team/team_screen.h"
#include "app/shell/placeholder_route.h"

namespace kestrel {

std::vector<router::Route> backOfficeRoutes()
{
    return {
        placeholderRoute(QStringLiteral("/finance/expenses"), QStringLiteral("ExpensesScreen"),
                         {placeholderRoute(QStringLiteral("add"), QStringLiteral("AddExpenseScreen")),
                          placeholderRoute(QStringLiteral(":expenseId/edit"), QStringLiteral("AddExpenseScreen"))}),
        placeholderRoute(QStringLiteral("/finance/funds"), QStringLiteral("FundsScreen")),
        router::Route::path(
            QStringLiteral("/hr"), [](const router::RouteState &) { return new TeamScreen; },
            {router::Route::path(QStringLiteral("add"),
                                 [](const router::RouteState &) { return new AddMemberScreen(std::nullopt); }),
             router::Route::path(QStringLiteral(":memberId/edit"), [](const router::RouteState &state) {
                 return new AddMemberScreen(state.pathParameter(QStringLiteral("memberId")));
             })}),
        placeholderRoute(QStringLiteral("/admin/timesheets"), QStringLiteral("AdminTimesheetExportScreen")),
        placeholderRoute(QStringLiteral("/compliance"), QStringLiteral("ComplianceVaultScreen"),
                         {router::Route::path(QStringLiteral("bo-register"),
                                              [](const router::RouteState &) { return new BORegisterScreen; }),
                          placeholderRoute(QStringLiteral("documents"), QStringLiteral("DocumentVaultScreen"))}),
        placeholderRoute(QStringLiteral("/sars"), QStringLiteral("SarsReportingScreen"),
                         {placeholderRoute(QStringLiteral("calculator"), QStringLiteral("TaxCalculatorScreen"))}),
    };
}

} // namespace kestrel
