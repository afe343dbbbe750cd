#pragma once

#include "app/sales/invoices/invoice.h"
#include "app/sales/invoices/invoice_summary.h"
#include "app/sales/line_item.h"
#include "app/sales/sales_status.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// Invoices and their lines in `invoices` and `invoice_items`, their numbering, their stored status
// and payments. Operations by id filter by id alone; row-level security keeps them inside the
// owner's company. Backend failures reach the caller.
class InvoiceService {
public:
    static const QString kDefaultInvoicePrefix;
    static const QString kNoItemsMessage;
    static const QString kNegativePaymentMessage;

    // The company's invoices, newest first; empty without a company.
    static QCoro::Task<QList<InvoiceSummary>> getAll();
    // The invoice with its lines; none when no row of this owner has the id.
    static QCoro::Task<std::optional<Invoice>> getById(QString invoiceId);
    // In ascending sort_order.
    static QCoro::Task<QList<LineItem>> getItems(QString invoiceId);
    // Refuses an invoice without lines before any request. Stores the row with the status the
    // payment rule derives, and its lines, in one transaction. An invoice without a number, or
    // whose number was taken in the meantime, gets the next free one. Gives the number stored;
    // without a company nothing is written and the empty text comes back.
    static QCoro::Task<QString> save(Invoice invoice);
    // Stores the invoice made from a quote and marks the quote "invoiced", in one transaction that
    // refuses a quote already invoiced ("This quote has already been converted to an invoice.") or
    // not found ("Quote not found"). Status and numbering as `save`. Gives the number stored.
    static QCoro::Task<QString> saveConverted(QString quoteId, Invoice invoice);
    // Stores the given status as it is; which moves to offer is InvoiceStatuses'.
    static QCoro::Task<> updateStatus(QString invoiceId, InvoiceStatus status);
    // Adds the amount in the backend in one statement (so payments recorded at once all count),
    // keeps what is paid within 0..total, then stores the derived status. A negative amount is
    // refused before any request. The invoice after the payment; none when there is no such invoice.
    static QCoro::Task<std::optional<InvoiceSummary>> recordPayment(QString invoiceId, QString paymentMethod,
                                                                    double amount);
    // Its lines go with it.
    static QCoro::Task<> delete_(QString invoiceId);

    // The next number of the company's invoice series (see DocumentNumbering).
    static QCoro::Task<QString> nextInvoiceNumber(QString prefix = kDefaultInvoicePrefix);

private:
    static QCoro::Task<QString> store(Invoice invoice, QString quoteId);
    static QCoro::Task<> updateInvoiceRow(QString invoiceId, QJsonObject changes, std::optional<double> expectedPaid);
};

} // namespace kestrel
