#pragma once

#include "app/sales/sales_document.h"
#include "app/sales/sales_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// A sales invoice, a row of `invoices`; its lines are rows of `invoice_items`. The stored status
// follows the payment rule of InvoicePaymentState, which the invoice service applies before a write.
// The record has no company: the signed-in owner's is added when it is written.
struct Invoice : SalesDocument {
    QString invoiceNumber;
    std::optional<QString> quoteId;
    // Only the date is stored.
    QDateTime dueDate;
    InvoiceStatus status = InvoiceStatus::Draft;
    // Rand received so far.
    double amountPaid = 0;
    std::optional<QDateTime> paidAt;
    // "eft", "cash", "card" or "other".
    QString paymentMethod;

    // The row without its lines. Absent or null columns take the defaults of a new invoice; a row
    // without `due_date` is due 30 days after its creation. A value of the wrong type throws
    // JsonTypeError.
    static Invoice fromRow(const QJsonObject &row);
    // Every written column with `status` as it is; `quote_id` is null without a quote, `paid_at`
    // left out without a payment moment (a stored one stays). Never `created_at` or `updated_at`.
    QJsonObject toRow(const QString &ownerCompanyId) const;
};

} // namespace kestrel
