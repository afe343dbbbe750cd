#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrel::backend {

// One captured row change, as the change-capture triggers announce it (backend/standin/30_realtime.sql).
struct ChangeEvent {
    QString schema;
    QString table;
    QString type;             // INSERT, UPDATE or DELETE
    QString commitTimestamp;  // UTC, YYYY-MM-DDTHH:MM:SS.mmmZ
    QJsonArray columns;       // [{name, type}] in column order
    QJsonObject record;       // the new row (INSERT, UPDATE)
    QJsonObject oldRecord;    // the old row's key, or all of it under REPLICA IDENTITY FULL (UPDATE, DELETE)
    QJsonObject checkRecord;  // DELETE: the whole old row, for filters and visibility; never sent
    QJsonValue errors = QJsonValue::Null;

    // nullopt when the announcement is not a change we understand.
    static std::optional<ChangeEvent> fromJson(const QJsonObject &object);

    bool hasColumn(const QString &name) const;
    // The row filters are tested against: the new row, or for a delete the old one.
    const QJsonObject &filterRow() const { return type == QLatin1String("DELETE") ? checkRecord : record; }

    // The `data` object of a postgres_changes push.
    QJsonObject data() const;

    // Filter results, shared by the workers that serve this change: they depend only on the row.
    struct FilterCache {
        std::mutex mutex;
        std::map<QString, bool> results;
    };
    std::shared_ptr<FilterCache> filterCache = std::make_shared<FilterCache>();
};

} // namespace kestrel::backend
