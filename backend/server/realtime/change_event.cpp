/*
 * Reads a row change from its JSON announcement and builds from it the object that is pushed to
 * clients, leaving the row kept for checks out of the latter.
 */
#include "backend/server/realtime/change_event.h"


namespace kestrel::backend {

std::optional<ChangeEvent> ChangeEvent::fromJson(const QJsonObject &object)
{
    ChangeEvent change;
    change.schema = object.value(QStringLiteral("schema")).toString();
    change.table = object.value(QStringLiteral("table")).toString();
    change.type = object.value(QStringLiteral("type")).toString().toUpper();
    change.commitTimestamp = object.value(QStringLiteral("commit_timestamp")).toString();
    change.columns = object.value(QStringLiteral("columns")).toArray();
    change.record = object.value(QStringLiteral("record")).toObject();
    change.oldRecord = object.value(QStringLiteral("old_record")).toObject();
    const QJsonValue check = object.value(QStringLiteral("check_record"));
    // Without a separate row for checks the old record is used, which may hold no more than the
    // key.
    change.checkRecord = check.isObject() ? check.toObject() : change.oldRecord;
    const QJsonValue errors = object.value(QStringLiteral("errors"));
    if (errors.isArray())
        change.errors = errors;
    // Missing or non-string fields were read as empty strings, so they end here too.
    if (change.schema.isEmpty() || change.table.isEmpty())
        return std::nullopt;
    // The type was upper-cased above, so "insert" passes; anything else, such as TRUNCATE, is
    // dropped.
    if (change.type != QLatin1String("INSERT") && change.type != QLatin1String("UPDATE") &&
        change.type != QLatin1String("DELETE"))
        return std::nullopt;
    return change;
}

bool ChangeEvent::hasColumn(const QString &name) const
{
    // The match is exact and case-sensitive; ChangeAccess relies on it before a column name goes
    // into SQL.
    for (const QJsonValue &column : columns) {
        if (column.toObject().value(QStringLiteral("name")).toString() == name)
            return true;
    }
    return false;
}

QJsonObject ChangeEvent::data() const
{
    QJsonObject data{{QStringLiteral("schema"), schema},
                     {QStringLiteral("table"), table},
                     {QStringLiteral("commit_timestamp"), commitTimestamp},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("columns"), columns},
                     {QStringLiteral("errors"), errors}};
    // INSERT carries only the new row, DELETE only the old one, UPDATE both.
    if (type != QLatin1String("DELETE"))
        data.insert(QStringLiteral("record"), record);
    if (type != QLatin1String("INSERT"))
        data.insert(QStringLiteral("old_record"), oldRecord);
    return data;
}

} // namespace kestrel::backend
