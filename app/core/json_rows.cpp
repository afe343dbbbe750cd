/*
 * Converts between backend rows and Qt's JSON types.
 */
#include "app/core/json_rows.h"

namespace kestrel {

QList<QJsonObject> JsonRows::objects(const QJsonArray &rows)
{
    QList<QJsonObject> objects;
    objects.reserve(rows.size());
    // An element that is no object becomes an empty one, so positions still match the array.
    for (const QJsonValue &row : rows)
        objects.append(row.toObject());
    return objects;
}

QJsonValue JsonRows::textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace kestrel
