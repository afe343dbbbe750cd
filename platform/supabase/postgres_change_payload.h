#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace kestrel::supabase {

// What a postgres-changes listener receives: the server's change rewritten the way the official
// client rewrites it, with column values converted by their PostgreSQL types.
struct PostgresChangePayload {
    QString schema;
    QString table;
    QString commitTimestamp;
    QString eventType;       // "INSERT", "UPDATE" or "DELETE"
    QJsonObject newRecord;   // the row after an insert or update, otherwise empty
    QJsonObject oldRecord;   // the row (or its key) before an update or delete, otherwise empty
    QJsonValue errors;       // null or a list of texts

    // From the `data` of a `postgres_changes` push.
    static PostgresChangePayload fromChange(const QJsonObject &data);
    // {schema, table, commit_timestamp, eventType, new, old, errors}
    QJsonObject toJson() const;

    // One value of a column of the given type (`typname`, arrays prefixed `_`).
    static QJsonValue convertCell(const QString &type, const QJsonValue &value);
    static QJsonObject convertRecord(const QJsonArray &columns, const QJsonValue &record);
};

} // namespace kestrel::supabase
