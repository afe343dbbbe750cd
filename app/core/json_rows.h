#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace kestrel {

// The objects of a JSON array of rows, in order.
class JsonRows {
public:
    static QList<QJsonObject> objects(const QJsonArray &rows);
};

} // namespace kestrel
