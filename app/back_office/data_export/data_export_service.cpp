#include "app/back_office/data_export/data_export_service.h"

#include "app/core/app_exception.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

#include <stdexcept>
#include <vector>

namespace kestrel {

int RestoreReport::rowsOf(const QString &table) const
{
    for (const auto &[name, rows] : rowsPerTable)
        if (name == table)
            return rows;
    return 0;
}

QList<QJsonObject> DataExportService::asListOfMaps(const QJsonValue &value)
{
    QList<QJsonObject> rows;
    if (value.isNull() || value.isUndefined())
        return rows;
    if (!value.isArray())
        throw std::invalid_argument("expected a list of rows");
    const QJsonArray array = value.toArray();
    rows.reserve(array.size());
    for (const QJsonValue &row : array) {
        if (!row.isObject())
            throw std::invalid_argument("expected a row object");
        rows.append(row.toObject());
    }
    return rows;
}

QCoro::Task<> DataExportService::createBackup()
{
    throw AppException(QStringLiteral("Not available yet"));
    co_return;
}

QCoro::Task<std::optional<QJsonObject>> DataExportService::pickBackupFile()
{
    throw AppException(QStringLiteral("Not available yet"));
    co_return std::nullopt;
}

QCoro::Task<RestoreReport> DataExportService::restoreFromBackup(QJsonObject)
{
    throw AppException(QStringLiteral("Not available yet"));
    co_return RestoreReport{};
}

QCoro::Task<int> DataExportService::deleteCurrentCompanyData()
{
    throw AppException(QStringLiteral("Not available yet"));
    co_return 0;
}

QCoro::Task<QList<QJsonObject>> DataExportService::fetchClientInteractions(QList<QJsonObject> clients)
{
    QList<QJsonObject> rows;
    if (clients.isEmpty())
        co_return rows;
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // Started together; joined in the order of the clients.
    std::vector<QCoro::Task<supabase::PostgrestResponse>> reads;
    reads.reserve(clients.size());
    for (const QJsonObject &row : clients) {
        const QString clientId = row.value(QStringLiteral("id")).toVariant().toString();
        reads.push_back(client->from(QStringLiteral("client_interactions"))
                            .select()
                            .eq(QStringLiteral("client_id"), clientId)
                            .order(QStringLiteral("date"), false, false)
                            .execute());
    }
    for (auto &read : reads) {
        const supabase::PostgrestResponse response = co_await std::move(read);
        rows.append(asListOfMaps(response.data));
    }
    co_return rows;
}

} // namespace kestrel
