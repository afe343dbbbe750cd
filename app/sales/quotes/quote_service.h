#pragma once

#include "app/sales/invoices/invoice.h"
#include "app/sales/quotes/quote.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// Quotes and their lines in `quotes` and `quote_items`, the numbering of quotes and invoices, and
// the invoice made from a quote. Operations by id filter by id alone; row-level security keeps
// them inside the owner's company. Backend failures reach the caller.
class QuoteService {
public:
    static const QString kDefaultQuotePrefix;
    static const QString kDefaultInvoicePrefix;

    // The company's rows, newest first; empty without a company.
    static QCoro::Task<QList<QJsonObject>> getAll();
    static QCoro::Task<std::optional<QJsonObject>> getById(QString quoteId);
    // In ascending sort_order.
    static QCoro::Task<QList<QJsonObject>> getItems(QString quoteId);
    static QCoro::Task<std::optional<Quote>> getModelById(QString quoteId);
    // Stores the row and its lines in one transaction (dropped lines deleted, every line at its
    // position). A quote without a number, or whose number another quote of the company took in
    // the meantime, gets the next free one. Gives the number stored; without a company nothing is
    // written and the empty text comes back.
    static QCoro::Task<QString> save(Quote quote);
    static QCoro::Task<> updateStatus(QString quoteId, QString status);
    // Its lines go with it.
    static QCoro::Task<> delete_(QString quoteId);

    static QCoro::Task<QString> nextQuoteNumber(QString prefix = kDefaultQuotePrefix);
    static QCoro::Task<QString> nextInvoiceNumber(QString prefix = kDefaultInvoicePrefix);

    static Quote createBlankQuote(const QString &companyId);
    static void addLineItem(Quote &quote, const QString &description, double unitPrice);
    // Lines get new ids, so a second conversion never takes over the first invoice's lines.
    static Invoice convertToInvoice(const Quote &quote, bool depositReceived);

    // Row mapping, shared with tests.
    static Quote fromRows(const QJsonObject &row, const QList<QJsonObject> &itemRows);
    static QJsonObject toRow(const Quote &quote, const QString &companyId);
};

} // namespace kestrel
