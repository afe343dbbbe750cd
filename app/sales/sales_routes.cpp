#include "app/sales/sales_routes.h"

#include "app/sales/invoices/invoices_screen.h"
#include "app/sales/products/add_product_screen.h"
#include "app/sales/products/products_screen.h"
#include "app/sales/quotes/quotes_screen.h"
#include "app/shell/placeholder_route.h"

namespace kestrel {

using router::Route;
using router::RouteState;

std::vector<router::Route> salesRoutes()
{
    // "add" comes before ":productId", so /products/add never opens a product.
    return {
        Route::path(QStringLiteral("/quotes"), [](const RouteState &) { return new QuotesScreen; },
                    {placeholderRoute(QStringLiteral("create"), QStringLiteral("CreateQuoteScreen")),
                     placeholderRoute(QStringLiteral(":quoteId/edit"), QStringLiteral("CreateQuoteScreen"))}),
        Route::path(QStringLiteral("/invoices"), [](const RouteState &) { return new InvoicesScreen; },
                    {placeholderRoute(QStringLiteral("create"), QStringLiteral("CreateInvoiceScreen")),
                     placeholderRoute(QStringLiteral(":invoiceId/edit"), QStringLiteral("CreateInvoiceScreen"))}),
        Route::path(QStringLiteral("/products"), [](const RouteState &) { return new ProductsScreen; },
                    {Route::path(QStringLiteral("add"), [](const RouteState &) { return new AddProductScreen(std::nullopt); }),
                     Route::path(QStringLiteral(":productId"),
                                 [](const RouteState &state) {
                                     return new AddProductScreen(state.pathParameter(QStringLiteral("productId")));
                                 })}),
    };
}

} // namespace kestrel
