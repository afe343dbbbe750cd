#pragma once

#include "app/sales/document_totals.h"
#include "app/sales/line_item.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// A sales quote. Statuses: "draft", "sent", "accepted", "declined", "invoiced" (not checked here).
struct Quote {
    QString id;
    QString quoteNumber;
    QString companyId;
    std::optional<QString> sourceDealId;
    std::optional<QString> sourceProjectId;
    QString clientName;
    QString clientEmail;
    QString clientPhone;
    QString clientAddress;
    QList<LineItem> items;
    QDateTime createdAt;
    // Only the date is stored.
    QDateTime validUntil;
    QString status;
    std::optional<QString> notes;
    double discountPercent = 0;
    double depositPercent = 0;
    // "percent" or "amount".
    QString depositMode;
    double fixedDepositAmount = 0;
    std::optional<QString> clientVatNumber;
    QString currency;

    // Recomputed on every call, so a changed line or percent shows at once.
    DocumentTotals totals() const;
    double subtotal() const { return totals().subtotal; }
    double discountAmount() const { return totals().discountAmount; }
    double totalExclVat() const { return totals().totalExclVat; }
    double totalVat() const { return totals().totalVat; }
    double totalInclVat() const { return totals().totalInclVat; }
    double depositAmount() const { return totals().depositAmount; }
};

} // namespace kestrel
