/*
 * Reads an invoice row into a record without its lines, keeping the stored status next to the
 * payment state derived from the amounts.
 */
#include "app/sales/invoices/invoice_summary.h"

#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"

namespace kestrel {

InvoiceSummary InvoiceSummary::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    InvoiceSummary summary;
    summary.id = in.text(QStringLiteral("id"));
    summary.invoiceNumber = in.text(QStringLiteral("invoice_number"));
    summary.clientName = in.text(QStringLiteral("client_name"));
    summary.createdAt = DocumentDates::parse(row.value(QStringLiteral("created_at")));
    // No 30-day fallback here, unlike Invoice::fromRow.
    summary.dueDate = DocumentDates::parse(row.value(QStringLiteral("due_date")));
    summary.status = InvoiceStatuses::fromWire(in.text(QStringLiteral("status")));
    // Can differ from the status above: a row stored as "sent" with 40 paid of 100 has the payment
    // status "partly_paid".
    summary.payment = InvoicePaymentState::fromRow(row);
    summary.paymentMethod = in.text(QStringLiteral("payment_method"));
    summary.depositPercent = in.real(QStringLiteral("deposit_percent"), 0);
    summary.depositMode = in.text(QStringLiteral("deposit_mode"), QStringLiteral("percent"));
    summary.fixedDepositAmount = in.real(QStringLiteral("deposit_amount"), 0);
    return summary;
}

} // namespace kestrel
