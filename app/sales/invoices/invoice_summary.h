#pragma once

#include "app/sales/invoice_payment_state.h"
#include "app/sales/sales_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// The columns of an `invoices` row that the invoice list and a payment's answer need, without the
// lines; the editor loads the whole Invoice.
struct InvoiceSummary {
    QString id;
    QString invoiceNumber;
    QString clientName;
    // None when the row has no readable time.
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> dueDate;
    // As stored; `payment` holds the status a list shows.
    InvoiceStatus status = InvoiceStatus::Draft;
    // The stored total and amount paid, and the shown status they give.
    InvoicePaymentState payment;
    QString paymentMethod;
    double depositPercent = 0;
    // "percent" or "amount".
    QString depositMode;
    double fixedDepositAmount = 0;

    // A missing amount counts as 0, a missing payment method as the empty text, a missing deposit
    // mode as "percent". A value of the wrong type throws JsonTypeError.
    static InvoiceSummary fromRow(const QJsonObject &row);
};

} // namespace kestrel
