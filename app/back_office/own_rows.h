#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// Single-row reads and writes addressed by id that also filter on the signed-in owner's company,
// so an id of another company behaves as one that does not exist. Without a company nothing is
// sent and nothing is found. Backend failures reach the caller unchanged.
class OwnRows {
public:
    static QCoro::Task<std::optional<QJsonObject>> byId(QString table, QString id);
    // The rows changed, as stored after the change (empty: not found).
    static QCoro::Task<QJsonArray> update(QString table, QString id, QJsonObject values);
    // The rows deleted, as they were (empty: not found).
    static QCoro::Task<QJsonArray> remove(QString table, QString id);
};

} // namespace kestrel
