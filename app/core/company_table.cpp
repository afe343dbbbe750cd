/*
 * Builds the requests against company-owned tables: lists, single rows, child rows and writes by
 * id. A query first awaits the company id, where rows are matched by it, then the client, and then
 * runs as a single request. Reads answer a missing row, or a missing company where they check for
 * one, with an empty array or nullopt; updates and deletes throw an AppException with the caller's
 * text instead. requireCompanyId() alone asks for a company to be created.
 */
#include "app/core/company_table.h"

#include "app/core/app_exception.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

#include <utility>

namespace kestrel {

QCoro::Task<QJsonArray> CompanyTable::companyRows(QString table, Shape shape)
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return QJsonArray();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The company filter is in place before the caller's shape runs, so further filters can only
    // narrow the owner's rows.
    supabase::PostgrestFilterBuilder query = client->from(table).select().eq(QStringLiteral("company_id"), *companyId);
    // An empty Shape means no further filters or order; calling an empty std::function would throw
    // std::bad_function_call.
    if (shape)
        shape(query);
    const supabase::PostgrestResponse response = co_await query.execute();
    co_return response.rows();
}

QCoro::Task<std::optional<QJsonObject>> CompanyTable::rowById(QString table, QString id)
{
    // Not a coroutine itself: it hands its arguments to the overload below and returns that task,
    // whose frame then owns the strings across its awaits.
    return rowById(std::move(table), std::move(id), QStringLiteral("*"));
}

QCoro::Task<std::optional<QJsonObject>> CompanyTable::rowById(QString table, QString id, QString columns)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response =
        co_await client->from(table).select(columns).eq(QStringLiteral("id"), id).maybeSingle().execute();
    // Anything but a JSON object, such as null, counts as no row.
    if (!response.data.isObject())
        co_return std::nullopt;
    co_return response.object();
}

QCoro::Task<std::optional<QJsonObject>> CompanyTable::ownRowById(QString table, QString id)
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return std::nullopt;
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(table)
                                                     .select()
                                                     .eq(QStringLiteral("id"), id)
                                                     .eq(QStringLiteral("company_id"), *companyId)
                                                     .maybeSingle()
                                                     .execute();
    if (!response.data.isObject())
        co_return std::nullopt;
    co_return response.object();
}

QCoro::Task<QJsonArray> CompanyTable::childRows(QString table, QString parentColumn, QString parentId)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(table)
                                                     .select()
                                                     .eq(parentColumn, parentId)
                                                     .order(QStringLiteral("sort_order"), true)
                                                     .execute();
    co_return response.rows();
}

QCoro::Task<QString> CompanyTable::requireCompanyId()
{
    // Unlike the getCompanyId() used by the reads, this may create the company, so it belongs
    // before an insert rather than a lookup.
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));
    co_return *companyId;
}

namespace {

// The owner's company for a write by id: without one no row of the owner can have the id.
QCoro::Task<QString> ownerCompanyFor(QString notFound)
{
    // Looks the company up without creating one, so a write that cannot succeed leaves no new
    // company behind.
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        throw AppException(notFound);
    co_return *companyId;
}

} // namespace

QCoro::Task<> CompanyTable::updateOwnRow(QString table, QString id, QJsonObject changes, QString notFound)
{
    const QString companyId = co_await ownerCompanyFor(notFound);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // Selecting the id makes the backend return the rows it changed. Without that, an update
    // matching nothing would look the same as one that worked.
    const supabase::PostgrestResponse response = co_await client->from(table)
                                                     .update(changes)
                                                     .eq(QStringLiteral("id"), id)
                                                     .eq(QStringLiteral("company_id"), companyId)
                                                     .select(QStringLiteral("id"))
                                                     .execute();
    if (response.rows().isEmpty())
        throw AppException(notFound);
}

QCoro::Task<> CompanyTable::deleteOwnRow(QString table, QString id, QString notFound)
{
    const QString companyId = co_await ownerCompanyFor(notFound);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(table)
                                                     .delete_()
                                                     .eq(QStringLiteral("id"), id)
                                                     .eq(QStringLiteral("company_id"), companyId)
                                                     .select(QStringLiteral("id"))
                                                     .execute();
    // Here too the returned ids are the proof: deleting the same row twice succeeds once, and the
    // second call throws `notFound`.
    if (response.rows().isEmpty())
        throw AppException(notFound);
}

} // namespace kestrel
