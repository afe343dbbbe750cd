#include "app/sales/sales_routes.h"

#include "app/sales/editors/document_editor_screen.h"
#include "app/shell/placeholder_route.h"

namespace kestrel {

using router::Route;
using router::RouteState;

namespace {

DocumentEditorScreen::Prefill prefillFrom(const RouteState &state)
{
    return {.name = state.queryParameter(QStringLiteral("clientName"), QString()),
            .email = state.queryParameter(QStringLiteral("clientEmail"), QString()),
            .phone = state.queryParameter(QStringLiteral("clientPhone"), QString()),
            .address = state.queryParameter(QStringLiteral("clientAddress"), QString())};
}

} // namespace

std::vector<router::Route> salesRoutes()
{
    return {
        placeholderRoute(
            QStringLiteral("/quotes"), QStringLiteral("QuotesScreen"),
            {Route::path(QStringLiteral("create"),
                         [](const RouteState &state) { return new CreateQuoteScreen(std::nullopt, prefillFrom(state)); }),
             Route::path(QStringLiteral(":quoteId/edit"), [](const RouteState &state) {
                 return new CreateQuoteScreen(state.pathParameter(QStringLiteral("quoteId")));
             })}),
        placeholderRoute(QStringLiteral("/invoices"), QStringLiteral("InvoicesScreen"),
                         {Route::path(QStringLiteral("create"),
                                      [](const RouteState &state) {
                                          DocumentEditorScreen::Prefill prefill = prefillFrom(state);
                                          prefill.phone.clear(); // the invoice has no phone
                                          return new CreateInvoiceScreen(std::nullopt, prefill);
                                      }),
                          Route::path(QStringLiteral(":invoiceId/edit"), [](const RouteState &state) {
                              return new CreateInvoiceScreen(state.pathParameter(QStringLiteral("invoiceId")));
                          })}),
        placeholderRoute(QStringLiteral("/products"), QStringLiteral("ProductsScreen"),
                         {placeholderRoute(QStringLiteral("add"), QStringLiteral("AddProductScreen")),
                          placeholderRoute(QStringLiteral(":productId"), QStringLiteral("AddProductScreen"))}),
    };
}

} // namespace kestrel
