/*
 * Builds the route table for the sales pages: three top-level lists, with child routes that open
 * an editor. A route pairs a path with a lambda that receives the route state and returns a new
 * screen. Create and edit share one screen class per kind of document; the route decides between
 * them, as a create route passes no id and takes client details from the query, while an edit
 * route passes the id from its path.
 */
#include "app/sales/sales_routes.h"

#include "app/sales/invoices/invoices_screen.h"
#include "app/sales/products/add_product_screen.h"
#include "app/sales/products/products_screen.h"
#include "app/sales/quotes/quotes_screen.h"
#include "app/sales/editors/document_editor_screen.h"
#include "app/shell/placeholder_route.h"

namespace kestrel {

using router::Route;
using router::RouteState;

namespace {

// Reads the client's details from the query, with an empty string as the fallback for each. A
// query of clientName=Ann&clientPhone=555 gives that name and phone, and an empty email and
// address.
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
    // "add" comes before ":productId", so /products/add never opens a product.
    return {
        Route::path(QStringLiteral("/quotes"), [](const RouteState &) { return new QuotesScreen; },
                    {Route::path(QStringLiteral("create"),
                                 [](const RouteState &state) { return new CreateQuoteScreen(std::nullopt, prefillFrom(state)); }),
                     Route::path(QStringLiteral(":quoteId/edit"), [](const RouteState &state) {
                         // The key repeats the path's placeholder without its colon, so the two
                         // must be renamed together.
                         return new CreateQuoteScreen(state.pathParameter(QStringLiteral("quoteId")));
                     })}),
        Route::path(QStringLiteral("/invoices"), [](const RouteState &) { return new InvoicesScreen; },
                    {Route::path(QStringLiteral("create"),
                                 [](const RouteState &state) {
                                     DocumentEditorScreen::Prefill prefill = prefillFrom(state);
                                     prefill.phone.clear(); // the invoice has no phone
                                     return new CreateInvoiceScreen(std::nullopt, prefill);
                                 }),
                     Route::path(QStringLiteral(":invoiceId/edit"), [](const RouteState &state) {
                         return new CreateInvoiceScreen(state.pathParameter(QStringLiteral("invoiceId")));
                     })}),
        Route::path(QStringLiteral("/products"), [](const RouteState &) { return new ProductsScreen; },
                    {Route::path(QStringLiteral("add"), [](const RouteState &) { return new AddProductScreen(std::nullopt); }),
                     Route::path(QStringLiteral(":productId"),
                                 [](const RouteState &state) {
                                     // Same screen as "add", told apart by the id it is given.
                                     return new AddProductScreen(state.pathParameter(QStringLiteral("productId")));
                                 })}),
    };
}

} // namespace kestrel
