#include "app/sales/sales_routes.h"

#include "app/shell/placeholder_route.h"

namespace kestrel {

std::vector<router::Route> salesRoutes()
{
    return {
        placeholderRoute(QStringLiteral("/quotes"), QStringLiteral("QuotesScreen"),
                         {placeholderRoute(QStringLiteral("create"), QStringLiteral("CreateQuoteScreen")),
                          placeholderRoute(QStringLiteral(":quoteId/edit"), QStringLiteral("CreateQuoteScreen"))}),
        placeholderRoute(QStringLiteral("/invoices"), QStringLiteral("InvoicesScreen"),
                         {placeholderRoute(QStringLiteral("create"), QStringLiteral("CreateInvoiceScreen")),
                          placeholderRoute(QStringLiteral(":invoiceId/edit"), QStringLiteral("CreateInvoiceScreen"))}),
        placeholderRoute(QStringLiteral("/products"), QStringLiteral("ProductsScreen"),
                         {placeholderRoute(QStringLiteral("add"), QStringLiteral("AddProductScreen")),
                          placeholderRoute(QStringLiteral(":productId"), QStringLiteral("AddProductScreen"))}),
    };
}

} // namespace kestrel
