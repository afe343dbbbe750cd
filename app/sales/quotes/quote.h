#pragma once

#include "app/sales/sales_document.h"
#include "app/sales/sales_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace kestrel {

// A sales quote, a row of `quotes`; its lines are rows of `quote_items`.
struct Quote : SalesDocument {
    QString quoteNumber;
    QString companyId;
    QString clientPhone;
    // Only the date is stored.
    QDateTime validUntil;
    QuoteStatus status = QuoteStatus::Draft;

    // The row without its lines. Absent or null columns take the defaults of a blank quote; a row
    // without `valid_until` is valid 30 days from its creation. A value of the wrong type throws
    // JsonTypeError.
    static Quote fromRow(const QJsonObject &row);
    // Every written column; `company_id` is the signed-in owner's company, not the record's.
    // Never `created_at` or `updated_at`.
    QJsonObject toRow(const QString &ownerCompanyId) const;
};

} // namespace kestrel
