#pragma once

#include "app/core/clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// Rows as the backend sends and takes them.
class JsonRows {
public:
    // The objects of a JSON array of rows, in order.
    static QList<QJsonObject> objects(const QJsonArray &rows);
    // Each row as a record, through `Record::fromRow`, in order; the local zone is read once for all.
    template <typename Record>
    static QList<Record> records(const QJsonArray &rows)
    {
        const Clock::ZoneHold zone;
        QList<Record> records;
        records.reserve(rows.size());
        for (const QJsonValue &row : rows)
            records.append(Record::fromRow(row.toObject()));
        return records;
    }
    // The value of a nullable text column: null for none, so a write clears what is stored.
    static QJsonValue textOrNull(const std::optional<QString> &text);
};

} // namespace kestrel
