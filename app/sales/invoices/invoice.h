#pragma once

#include "app/sales/document_totals.h"
#include "app/sales/line_item.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// A sales invoice. Statuses: "draft", "sent", "partly_paid", "paid", "overdue", "cancelled"; the
// stored one follows the payment rule of InvoicePaymentState. The company is added when it is written.
struct Invoice {
    QString id;
    QString invoiceNumber;
    std::optional<QString> sourceDealId;
    std::optional<QString> sourceProjectId;
    std::optional<QString> quoteId;
    QString clientName;
    QString clientEmail;
    QString clientAddress;
    std::optional<QString> clientVatNumber;
    QList<LineItem> items;
    QDateTime createdAt;
    // Only the date is stored.
    QDateTime dueDate;
    QString status;
    std::optional<QString> notes;
    double discountPercent = 0;
    double depositPercent = 0;
    QString depositMode;
    double fixedDepositAmount = 0;
    // Rand received so far.
    double amountPaid = 0;
    std::optional<QDateTime> paidAt;
    // "eft", "cash", "card" or "other".
    QString paymentMethod;
    QString currency;

    DocumentTotals totals() const;
    double subtotal() const { return totals().subtotal; }
    double discountAmount() const { return totals().discountAmount; }
    double totalExclVat() const { return totals().totalExclVat; }
    double totalVat() const { return totals().totalVat; }
    double totalInclVat() const { return totals().totalInclVat; }
    double depositAmount() const { return totals().depositAmount; }
};

} // namespace kestrel
