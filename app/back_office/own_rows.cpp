/*
 * Reads, changes and deletes rows by id within the signed-in owner's company. The read adds its id
 * filter to the shared company query, while the two writes look up the company themselves and
 * filter on both columns. An empty result is the sign for "not found", which callers must check.
 */
#include "app/back_office/own_rows.h"

#include "app/core/company_table.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

namespace kestrel {

namespace {

const QString kId = QStringLiteral("id");
const QString kCompanyId = QStringLiteral("company_id");

} // namespace

QCoro::Task<std::optional<QJsonObject>> OwnRows::byId(QString table, QString id)
{
    const CompanyTable::Shape withId = [id](supabase::PostgrestFilterBuilder &query) { query.eq(kId, id); };
    const QJsonArray rows = co_await CompanyTable::companyRows(table, withId);
    if (rows.isEmpty())
        co_return std::nullopt;
    // The id is expected to match one row at most, so only the first is used.
    co_return rows.first().toObject();
}

QCoro::Task<QJsonArray> OwnRows::update(QString table, QString id, QJsonObject values)
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return QJsonArray();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The select() makes the backend return the affected rows; without it a caller could not tell
    // a change from a miss.
    const supabase::PostgrestResponse response =
        co_await client->from(table).update(values).eq(kId, id).eq(kCompanyId, *companyId).select().execute();
    co_return response.rows();
}

QCoro::Task<QJsonArray> OwnRows::remove(QString table, QString id)
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return QJsonArray();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response =
        co_await client->from(table).delete_().eq(kId, id).eq(kCompanyId, *companyId).select().execute();
    co_return response.rows();
}

} // namespace kestrel
