#pragma once

#include "app/sales/sales_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// The few columns of a `quotes` row that the quote list shows; the editor loads the whole Quote.
struct QuoteSummary {
    QString id;
    QString quoteNumber;
    QString clientName;
    QuoteStatus status = QuoteStatus::Draft;
    // None when the row has no readable creation time.
    std::optional<QDateTime> createdAt;

    // A value of the wrong type throws JsonTypeError.
    static QuoteSummary fromRow(const QJsonObject &row);
};

} // namespace kestrel
