/*
 * Converts an invoice to and from its database row. The columns common to sales documents go
 * through readSharedColumns and sharedColumns, the invoice's own are handled here, and its lines
 * are left to the caller.
 */
#include "app/sales/invoices/invoice.h"

#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"
#include "app/core/json_rows.h"
#include "app/core/local_timestamp.h"

namespace kestrel {

Invoice Invoice::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    Invoice invoice;
    // Has to come before the due date, whose fallback counts from createdAt.
    invoice.readSharedColumns(row);
    invoice.invoiceNumber = in.text(QStringLiteral("invoice_number"));
    invoice.quoteId = in.optionalText(QStringLiteral("quote_id"));
    invoice.dueDate = DocumentDates::parse(row.value(QStringLiteral("due_date")))
                          .value_or(invoice.createdAt.addSecs(kDefaultTermSeconds));
    invoice.status = InvoiceStatuses::fromWire(in.text(QStringLiteral("status")));
    invoice.amountPaid = in.real(QStringLiteral("amount_paid"), 0);
    invoice.paidAt = DocumentDates::parse(row.value(QStringLiteral("paid_at")));
    invoice.paymentMethod = in.text(QStringLiteral("payment_method"), QStringLiteral("eft"));
    return invoice;
}

QJsonObject Invoice::toRow(const QString &ownerCompanyId) const
{
    QJsonObject row = sharedColumns(ownerCompanyId);
    row.insert(QStringLiteral("invoice_number"), invoiceNumber);
    row.insert(QStringLiteral("quote_id"), JsonRows::textOrNull(quoteId));
    // Written unchecked, so the caller derives the status from the payments first.
    row.insert(QStringLiteral("status"), InvoiceStatuses::wireText(status));
    row.insert(QStringLiteral("amount_paid"), amountPaid);
    row.insert(QStringLiteral("payment_method"), paymentMethod);
    // The time of day is dropped, so a due date doesn't come back with the time it had before the
    // write.
    row.insert(QStringLiteral("due_date"), DocumentDates::datePart(dueDate));
    if (paidAt)
        row.insert(QStringLiteral("paid_at"), LocalTimestamp::format(*paidAt));
    return row;
}

} // namespace kestrel
