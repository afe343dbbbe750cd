#pragma once

#include "app/sales/document_totals.h"
#include "app/sales/line_item.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// What a quote and an invoice share: the client, the lines, discount, deposit and currency, the
// totals rule, and the columns `quotes` and `invoices` hold under the same names.
struct SalesDocument {
    // A quote is valid, an invoice due, this long after it is made unless it says otherwise.
    static constexpr qint64 kDefaultTermSeconds = 30 * 24 * 60 * 60;

    QString id;
    std::optional<QString> sourceDealId;
    std::optional<QString> sourceProjectId;
    QString clientName;
    QString clientEmail;
    QString clientAddress;
    std::optional<QString> clientVatNumber;
    // Kept in their own table: fromRow leaves them empty, toRow leaves them out.
    QList<LineItem> items;
    QDateTime createdAt;
    std::optional<QString> notes;
    double discountPercent = 0;
    double depositPercent = 0;
    // "percent" or "amount".
    QString depositMode;
    double fixedDepositAmount = 0;
    QString currency;

    // Recomputed on every call, so a changed line or percent shows at once.
    DocumentTotals totals() const;
    double subtotal() const { return totals().subtotal; }
    double discountAmount() const { return totals().discountAmount; }
    double totalExclVat() const { return totals().totalExclVat; }
    double totalVat() const { return totals().totalVat; }
    double totalInclVat() const { return totals().totalInclVat; }
    double depositAmount() const { return totals().depositAmount; }

protected:
    // The shared columns of a stored row. Absent or null columns take the defaults of a blank
    // document; a row without a creation time is taken as made now.
    void readSharedColumns(const QJsonObject &row);
    // The shared columns of a write, with the totals of the lines and the writer's company.
    // Sources are left out when there is none, so a stored source stays; the client VAT number
    // and notes are written as null when there is none.
    QJsonObject sharedColumns(const QString &ownerCompanyId) const;
};

} // namespace kestrel
