/*
 * Reads and extends the company's ownership register in the backend. getAll maps the company's
 * rows to records; add checks the share, looks up the company, builds the row through Shareholder
 * and reads back what was stored.
 */
#include "app/back_office/compliance/shareholders_service.h"

#include "app/core/app_exception.h"
#include "app/core/company_table.h"
#include "app/core/json_rows.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("shareholders");

} // namespace

QCoro::Task<QList<Shareholder>> ShareholdersService::getAll()
{
    const CompanyTable::Shape largestFirst = [](supabase::PostgrestFilterBuilder &query) {
        query.order(QStringLiteral("percentage"), false, false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, largestFirst);
    co_return JsonRows::records<Shareholder>(rows);
}

QCoro::Task<Shareholder> ShareholdersService::add(QString fullName, QString idNumber, double percentage,
                                                  QString address)
{
    // Checked before the first await, so a bad share causes no backend call; the negated test
    // refuses NaN too.
    if (!(percentage > 0) || percentage > 100)
        throw AppException(Ownership::kInvalidMessage);
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Company not found. Please complete your company profile first."));

    Shareholder entry;
    entry.companyId = *companyId;
    entry.fullName = fullName.trimmed();
    // An empty text still counts as set, so toRow sends the column as "".
    entry.idNumber = idNumber.trimmed();
    entry.percentage = percentage;
    entry.address = address.trimmed();
    const QJsonObject row = entry.toRow();

    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // select().single() makes the insert answer with the stored row, which brings the id that
    // toRow leaves out.
    const supabase::PostgrestResponse response = co_await client->from(kTable).insert(row).select().single().execute();
    co_return Shareholder::fromRow(response.object());
}

} // namespace kestrel
