#pragma once

#include "backend/server/realtime/change_filter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel::backend {

struct ChangeEvent;

// One `postgres_changes` entry of a join: which changes (event, schema, table, filter) a listener
// wants, and the id the join reply gives it.
struct PostgresBinding {
    QJsonObject entry; // as the client sent it, echoed in the reply
    qint64 id = 0;
    QString event;     // "*", "INSERT", "UPDATE" or "DELETE"
    QString schema;    // "*" for every schema
    QString table;     // empty or "*" for every table
    std::optional<ChangeFilter> filter;

    // nullopt and a reason for an entry that is not a valid binding.
    static std::optional<PostgresBinding> parse(const QJsonValue &value, QString *error);

    // Event, schema and table match; the filter is left to the database.
    bool covers(const ChangeEvent &change) const;
};

} // namespace kestrel::backend
