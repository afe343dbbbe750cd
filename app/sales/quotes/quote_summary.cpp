/*
 * Builds one list entry from a raw `quotes` row. Text columns go through JsonFieldReader, while
 * status and creation time take their own parsers, so the list works with an enum and an optional
 * time.
 */
#include "app/sales/quotes/quote_summary.h"

#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"

namespace kestrel {

QuoteSummary QuoteSummary::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    QuoteSummary summary;
    summary.id = in.text(QStringLiteral("id"));
    summary.quoteNumber = in.text(QStringLiteral("quote_number"));
    summary.clientName = in.text(QStringLiteral("client_name"));
    summary.status = QuoteStatuses::fromWire(in.text(QStringLiteral("status")));
    summary.createdAt = DocumentDates::parse(row.value(QStringLiteral("created_at")));
    return summary;
}

} // namespace kestrel
