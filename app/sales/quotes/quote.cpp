/*
 * Maps a quote to and from its row, adding the quote's own columns to those SalesDocument handles
 * for it.
 */
#include "app/sales/quotes/quote.h"

#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"

namespace kestrel {

Quote Quote::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    Quote quote;
    // Must run first: the fallback for valid_until counts from createdAt. With the 30-day term, a
    // quote made on the 1st is valid until the 31st in a month that long.
    quote.readSharedColumns(row);
    quote.quoteNumber = in.text(QStringLiteral("quote_number"));
    quote.companyId = in.text(QStringLiteral("company_id"));
    quote.clientPhone = in.text(QStringLiteral("client_phone"));
    quote.validUntil = DocumentDates::parse(row.value(QStringLiteral("valid_until")))
                           .value_or(quote.createdAt.addSecs(kDefaultTermSeconds));
    quote.status = QuoteStatuses::fromWire(in.text(QStringLiteral("status")));
    return quote;
}

QJsonObject Quote::toRow(const QString &ownerCompanyId) const
{
    QJsonObject row = sharedColumns(ownerCompanyId);
    row.insert(QStringLiteral("quote_number"), quoteNumber);
    row.insert(QStringLiteral("client_phone"), clientPhone);
    // Drops the time of day, so 14:30 on the last day does not survive a write and a read.
    row.insert(QStringLiteral("valid_until"), DocumentDates::datePart(validUntil));
    row.insert(QStringLiteral("status"), QuoteStatuses::wireText(status));
    return row;
}

} // namespace kestrel
