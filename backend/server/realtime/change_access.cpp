#include "backend/server/realtime/change_access.h"

#include "backend/server/db/caller_transaction.h"
#include "backend/server/db/pg_error.h"
#include "backend/server/db/pg_pool.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace kestrel::backend {

namespace {

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// After a database restart the pool still holds connections that broke; the first statement on one
// fails and drops it, so one retry keeps a change from being lost to that.
template <typename Work>
void withOneRetry(Work work)
{
    try {
        work();
    } catch (const PgError &error) {
        if (!error.isConnectionFailure())
            throw;
        work();
    }
}

} // namespace

ChangeAccess::ChangeAccess(PgPool &pool, ApiRequest request)
    : m_pool(pool)
    , m_request(std::move(request))
{
}

std::vector<ChangeDelivery> ChangeAccess::deliveries(const ChangeEvent &change, const std::vector<ChannelView> &channels)
{
    std::vector<ChangeDelivery> result;
    for (const ChannelView &channel : channels) {
        QJsonArray ids;
        for (const PostgresBinding &binding : channel.bindings) {
            if (!ids.contains(binding.id) && passesFilter(change, binding))
                ids.append(binding.id);
        }
        if (ids.isEmpty() || !callerMaySee(change, channel.caller))
            continue;
        result.push_back({channel.topic, channel.joinRef,
                          QJsonObject{{QStringLiteral("ids"), ids}, {QStringLiteral("data"), change.data()}}});
    }
    return result;
}

bool ChangeAccess::passesFilter(const ChangeEvent &change, const PostgresBinding &binding)
{
    if (!binding.filter)
        return true;
    const QString key = binding.entry.value(QStringLiteral("filter")).toString();
    {
        std::lock_guard lock(change.filterCache->mutex);
        const auto known = change.filterCache->results.find(key);
        if (known != change.filterCache->results.end())
            return known->second;
    }
    bool passes = false;
    // Only the table's own columns (as the trigger read them from the catalog) reach the SQL.
    const QStringList columns = binding.filter->columns();
    const bool columnsKnown = std::all_of(columns.begin(), columns.end(),
                                          [&change](const QString &column) { return change.hasColumn(column); });
    if (columnsKnown) {
        // The row is rebuilt with the table's own types, so `id=eq.7` compares numbers and a
        // timestamp filter compares instants, as the database would.
        std::vector<PgParam> params{compactJson(change.filterRow())};
        const QByteArray condition = binding.filter->sqlCondition(params);
        const QByteArray table = quoteIdentifier(change.schema) + '.' + quoteIdentifier(change.table);
        try {
            withOneRetry([&] {
                PooledConnection connection = m_pool.acquire();
                const PgResult result = connection->exec(
                    "SELECT " + condition + " FROM jsonb_populate_record(NULL::" + table + ", $1::jsonb) AS r", params);
                passes = result.rows() == 1 && result.value(0, 0) == "t";
            });
        } catch (const PgError &) {
            // A value the column's type cannot read never matches.
            passes = false;
        }
    }
    std::lock_guard lock(change.filterCache->mutex);
    change.filterCache->results[key] = passes;
    return passes;
}

bool ChangeAccess::callerMaySee(const ChangeEvent &change, const Caller &caller)
{
    bool visible = false;
    // This version of the row, judged by the table's privilege and SELECT policies; a delete by the
    // row as it was, so another owner never learns that someone else's row went away.
    const QJsonObject &row = change.type == QLatin1String("DELETE") ? change.checkRecord : change.record;
    const auto check = [&](PgConnection &connection) {
        const PgResult result = connection.exec("SELECT realtime.row_visible($1, $2, $3::jsonb)",
                                                {change.schema.toUtf8(), change.table.toUtf8(), compactJson(row)});
        visible = result.value(0, 0) == "t";
    };
    if (row.isEmpty())
        return false;
    try {
        withOneRetry([&] { runAsCaller(m_pool, caller, m_request, true, check); });
    } catch (const PgError &) {
        // Permission denied, or the database went away: nothing is delivered.
        visible = false;
    }
    return visible;
}

} // namespace kestrel::backend
