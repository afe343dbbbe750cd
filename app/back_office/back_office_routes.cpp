#include "app/back_office/back_office_routes.h"

#include "app/shell/placeholder_route.h"

namespace kestrel {

std::vector<router::Route> backOfficeRoutes()
{
    return {
        placeholderRoute(QStringLiteral("/finance/expenses"), QStringLiteral("ExpensesScreen"),
                         {placeholderRoute(QStringLiteral("add"), QStringLiteral("AddExpenseScreen")),
                          placeholderRoute(QStringLiteral(":expenseId/edit"), QStringLiteral("AddExpenseScreen"))}),
        placeholderRoute(QStringLiteral("/finance/funds"), QStringLiteral("FundsScreen")),
        placeholderRoute(QStringLiteral("/hr"), QStringLiteral("TeamScreen"),
                         {placeholderRoute(QStringLiteral("add"), QStringLiteral("AddMemberScreen")),
                          placeholderRoute(QStringLiteral(":memberId/edit"), QStringLiteral("AddMemberScreen"))}),
        placeholderRoute(QStringLiteral("/admin/timesheets"), QStringLiteral("AdminTimesheetExportScreen")),
        placeholderRoute(QStringLiteral("/compliance"), QStringLiteral("ComplianceVaultScreen"),
                         {placeholderRoute(QStringLiteral("bo-register"), QStringLiteral("BORegisterScreen")),
                          placeholderRoute(QStringLiteral("documents"), QStringLiteral("DocumentVaultScreen"))}),
        placeholderRoute(QStringLiteral("/sars"), QStringLiteral("SarsReportingScreen"),
                         {placeholderRoute(QStringLiteral("calculator"), QStringLiteral("TaxCalculatorScreen"))}),
    };
}

} // namespace kestrel
