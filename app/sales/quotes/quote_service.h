#pragma once

#include "app/sales/invoices/invoice.h"
#include "app/sales/line_item.h"
#include "app/sales/quotes/quote.h"
#include "app/sales/quotes/quote_summary.h"
#include "app/sales/sales_status.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// Quotes and their lines in `quotes` and `quote_items`, the numbering of quotes, and the invoice
// made from a quote. Operations by id filter by id alone; row-level security keeps them inside the
// owner's company. Backend failures reach the caller.
class QuoteService {
public:
    static const QString kDefaultQuotePrefix;

    // The company's quotes, newest first; empty without a company.
    static QCoro::Task<QList<QuoteSummary>> getAll();
    // The quote with its lines; none when no row of this owner has the id.
    static QCoro::Task<std::optional<Quote>> getById(QString quoteId);
    // In ascending sort_order.
    static QCoro::Task<QList<LineItem>> getItems(QString quoteId);
    // Stores the row and its lines in one transaction (dropped lines deleted, every line at its
    // position). A quote without a number, or whose number another quote of the company took in
    // the meantime, gets the next free one. Gives the number stored; without a company nothing is
    // written and the empty text comes back.
    static QCoro::Task<QString> save(Quote quote);
    // Stores the status as given; which moves to offer is QuoteStatuses'.
    static QCoro::Task<> updateStatus(QString quoteId, QuoteStatus status);
    // Its lines go with it.
    static QCoro::Task<> delete_(QString quoteId);

    static QCoro::Task<QString> nextQuoteNumber(QString prefix = kDefaultQuotePrefix);

    static Quote createBlankQuote(const QString &companyId);
    static void addLineItem(Quote &quote, const QString &description, double unitPrice);
    // Lines get new ids, so a second conversion never takes over the first invoice's lines.
    static Invoice convertToInvoice(const Quote &quote, bool depositReceived);
};

} // namespace kestrel
