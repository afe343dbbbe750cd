/*
 * Reads one company's clock entries for one month from Supabase. The month becomes a pair of UTC
 * instants, which bound the query on "started_at", and the rows of the answer are copied into a
 * list of objects.
 */
#include "app/companion/companion_service.h"

#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

#include <QDate>
#include <QJsonArray>

#include <optional>

namespace kestrel {

std::pair<QString, QString> CompanionService::monthBounds(int month, int year)
{
    const QDate first(year, month, 1);
    const auto utc = [](const QDate &day) {
        // The day starts in the local zone before the change to UTC. At UTC+2, March 2025 starts
        // at 2025-02-28T22:00:00.000Z.
        return day.startOfDay(Clock::localZone()).toUTC().toString(Qt::ISODateWithMs);
    };
    // addMonths carries into the next year, so December 2024 ends at the start of 1 January 2025.
    return {utc(first), utc(first.addMonths(1))};
}

QCoro::Task<QList<QJsonObject>> CompanionService::getTimeEntriesForCompany(int month, int year)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return QList<QJsonObject>{};
    const auto [start, end] = monthBounds(month, year);
    // The company filter keeps the read to the own company even where row rules would let more through.
    supabase::PostgrestFilterBuilder query = client->from(QStringLiteral("companion_time_entries"))
                                                 .select(QStringLiteral("*, team_members(*)"))
                                                 .eq(QStringLiteral("company_id"), *companyId);
    // The start is included and the end is not, so an entry made exactly at midnight on the first
    // counts in one month only.
    query.gte(QStringLiteral("started_at"), start);
    query.lt(QStringLiteral("started_at"), end);
    query.order(QStringLiteral("started_at"), true);
    const supabase::PostgrestResponse response = co_await query.execute();
    QList<QJsonObject> rows;
    const QJsonArray array = response.rows();
    rows.reserve(array.size());
    for (const QJsonValue &row : array)
        rows.append(row.toObject());
    co_return rows;
}

} // namespace kestrel
