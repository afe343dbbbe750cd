/*
 * Builds the route table for the back-office pages, pairing each path with a function that creates
 * its screen. Nothing is constructed when the table is made; a screen comes into being when its
 * function is called. Nested entries are written relative to their parent, so "add" under "/hr"
 * stands for "/hr/add".
 */
#include "app/back_office/back_office_routes.h"

#include "app/back_office/compliance/bo_register_screen.h"
#include "app/back_office/compliance/compliance_vault_screen.h"
#include "app/back_office/compliance/document_vault_screen.h"
#include "app/back_office/expenses/add_expense_screen.h"
#include "app/back_office/expenses/expenses_screen.h"
#include "app/back_office/funds/funds_screen.h"
#include "app/back_office/sars/sars_reporting_screen.h"
#include "app/back_office/sars/tax_calculator_screen.h"
#include "app/back_office/team/add_member_screen.h"
#include "app/back_office/team/team_screen.h"
#include "app/back_office/timesheets/admin_timesheet_export_screen.h"

namespace kestrel {

using router::Route;
using router::RouteState;

// Every builder returns a new screen without a parent, so whoever calls it has to give the widget
// an owner. The builders capture nothing, so the table can be copied and kept freely.
std::vector<router::Route> backOfficeRoutes()
{
    return {
        Route::path(QStringLiteral("/finance/expenses"), [](const RouteState &) { return new ExpensesScreen; },
                    {Route::path(QStringLiteral("add"), [](const RouteState &) { return new AddExpenseScreen; }),
                     Route::path(QStringLiteral(":expenseId/edit"), [](const RouteState &state) {
                         // The name must match the path segment after the colon. For
                         // "/finance/expenses/42/edit" the screen receives "42", while the "add"
                         // route creates the same screen without an id.
                         return new AddExpenseScreen(state.pathParameter(QStringLiteral("expenseId")));
                     })}),
        Route::path(QStringLiteral("/finance/funds"), [](const RouteState &) { return new FundsScreen; }),
        Route::path(
            QStringLiteral("/hr"), [](const RouteState &) { return new TeamScreen; },
            {Route::path(QStringLiteral("add"),
                                 [](const RouteState &) { return new AddMemberScreen(std::nullopt); }),
             Route::path(QStringLiteral(":memberId/edit"), [](const RouteState &state) {
                 // One screen serves both member routes: "add" hands it `std::nullopt`, this one
                 // the id from the path, as "7" from "/hr/7/edit".
                 return new AddMemberScreen(state.pathParameter(QStringLiteral("memberId")));
             })}),
        Route::path(QStringLiteral("/admin/timesheets"),
                    [](const RouteState &) { return new AdminTimesheetExportScreen; }),
        Route::path(QStringLiteral("/compliance"), [](const RouteState &) { return new ComplianceVaultScreen; },
                    {Route::path(QStringLiteral("bo-register"), [](const RouteState &) { return new BORegisterScreen; }),
                     Route::path(QStringLiteral("documents"),
                                 [](const RouteState &) { return new DocumentVaultScreen; })}),
        Route::path(QStringLiteral("/sars"), [](const RouteState &) { return new SarsReportingScreen; },
                    {Route::path(QStringLiteral("calculator"),
                                 [](const RouteState &) { return new TaxCalculatorScreen; })}),
    };
}

} // namespace kestrel
