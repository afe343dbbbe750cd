/*
 * Maps the fields that quotes and invoices share to and from their table columns, and derives
 * their money totals. Reading restores the inputs (discount, deposit and currency) but not the
 * stored sums, because totals() works them out again from the lines. Writing stores both, so the
 * sums in a row match the lines held at that moment; the lines must therefore be loaded before a
 * write.
 */
#include "app/sales/sales_document.h"

#include "app/core/clock.h"
#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"
#include "app/core/json_rows.h"

namespace kestrel {

DocumentTotals SalesDocument::totals() const
{
    return DocumentTotals::compute(items, discountPercent, depositMode, depositPercent, fixedDepositAmount);
}

// Fields read with optionalText can stay absent, while those read with text always hold a string.
void SalesDocument::readSharedColumns(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    id = in.text(QStringLiteral("id"));
    sourceDealId = in.optionalText(QStringLiteral("source_deal_id"));
    sourceProjectId = in.optionalText(QStringLiteral("source_project_id"));
    clientName = in.text(QStringLiteral("client_name"));
    clientEmail = in.text(QStringLiteral("client_email"));
    clientAddress = in.text(QStringLiteral("client_address"));
    clientVatNumber = in.optionalText(QStringLiteral("client_vat_number"));
    // "Now" only for a row without a time: asking the clock for every row of a long list costs.
    const std::optional<QDateTime> created = DocumentDates::parse(row.value(QStringLiteral("created_at")));
    // A time that cannot be parsed is treated like a missing one.
    createdAt = created ? *created : Clock::now();
    notes = in.optionalText(QStringLiteral("notes"));
    discountPercent = in.real(QStringLiteral("discount_percent"), 0);
    depositPercent = in.real(QStringLiteral("deposit_percent"), 0);
    depositMode = in.text(QStringLiteral("deposit_mode"), QStringLiteral("percent"));
    fixedDepositAmount = in.real(QStringLiteral("deposit_amount"), 0);
    currency = in.text(QStringLiteral("currency"), QStringLiteral("ZAR"));
}

QJsonObject SalesDocument::sharedColumns(const QString &ownerCompanyId) const
{
    // Computed once for the three sums below; subtotal(), totalVat() and totalInclVat() would each
    // run the whole calculation again.
    const DocumentTotals sums = totals();
    // deposit_amount holds the fixed amount as entered, not the computed deposit, since
    // readSharedColumns puts it back into fixedDepositAmount. The creation time is not among these
    // columns.
    QJsonObject row{
        {QStringLiteral("id"), id},
        {QStringLiteral("company_id"), ownerCompanyId},
        {QStringLiteral("client_name"), clientName},
        {QStringLiteral("client_email"), clientEmail},
        {QStringLiteral("client_address"), clientAddress},
        {QStringLiteral("client_vat_number"), JsonRows::textOrNull(clientVatNumber)},
        {QStringLiteral("subtotal"), sums.subtotal},
        {QStringLiteral("vat_amount"), sums.totalVat},
        {QStringLiteral("total"), sums.totalInclVat},
        {QStringLiteral("notes"), JsonRows::textOrNull(notes)},
        {QStringLiteral("discount_percent"), discountPercent},
        {QStringLiteral("deposit_percent"), depositPercent},
        {QStringLiteral("deposit_mode"), depositMode},
        {QStringLiteral("deposit_amount"), fixedDepositAmount},
        {QStringLiteral("currency"), currency},
    };
    if (sourceDealId)
        row.insert(QStringLiteral("source_deal_id"), *sourceDealId);
    if (sourceProjectId)
        row.insert(QStringLiteral("source_project_id"), *sourceProjectId);
    return row;
}

} // namespace kestrel
