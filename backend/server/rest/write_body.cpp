/*
 * Checks the JSON body of a write against the table and turns it into the column lists and row
 * texts that SqlBuilder takes. Both forInsert and forUpdate go through parse first, so syntax
 * errors and NUL characters are refused before any column is looked up. An insert may come back as
 * several bodies, one for each distinct set of columns; an update is one body.
 */
#include "backend/server/rest/write_body.h"

#include "backend/server/core/nul_text.h"
#include "backend/server/rest/catalog_miss.h"
#include "backend/server/rest/rest_errors.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kestrel::backend::rest {

namespace {

[[noreturn]] void invalidBody(const QString &details)
{
    raise(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"), details);
}

void checkColumn(const TableInfo &table, const QString &name)
{
    if (!table.column(name)) {
        throw CatalogMiss(errorResponse(
            400, QStringLiteral("42703"),
            QStringLiteral("column \"%1\" of relation \"%2\" does not exist").arg(name, table.name)));
    }
}

QByteArray compact(const QJsonArray &rows)
{
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

} // namespace

void WriteBodyReader::checkContentType(const ApiRequest &request)
{
    // Parameters are cut off, so `application/json; charset=utf-8` compares as `application/json`.
    // A missing header is accepted.
    const QByteArray type = request.header("content-type").split(';').first().trimmed().toLower();
    if (!type.isEmpty() && type != "application/json" && type != "application/vnd.pgrst.object+json" &&
        type != "application/vnd.pgrst.object")
        raise(415, QStringLiteral("PGRST107"), QStringLiteral("Content-Type not acceptable: %1").arg(QString::fromUtf8(type)));
}

QJsonDocument WriteBodyReader::parse(const QByteArray &body)
{
    // Tested apart from the parse so that an empty body gets its own message.
    if (body.trimmed().isEmpty())
        invalidBody(QStringLiteral("The request body is empty"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        invalidBody(QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
    // PostgreSQL text cannot hold a NUL character, so the body is refused here rather than by the
    // database.
    if (holdsNul(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array())))
        invalidBody(QStringLiteral("A text in the body holds a NUL character"));
    return document;
}

QList<WriteBody> WriteBodyReader::forInsert(const TableInfo &table, const QByteArray &body,
                                            const std::optional<QStringList> &columns, bool missingDefault)
{
    const QJsonDocument document = parse(body);
    // A lone object is treated as an array of one row.
    QJsonArray rows;
    if (document.isObject())
        rows.append(document.object());
    else
        rows = document.array();
    // The union of the keys of all rows: `[{"a":1},{"b":2}]` gives a and b.
    QStringList keys;
    for (const QJsonValue &row : rows) {
        if (!row.isObject())
            invalidBody(QStringLiteral("Every element of the array must be an object"));
        for (const QString &key : row.toObject().keys()) {
            if (!keys.contains(key))
                keys.append(key);
        }
    }
    // A given column list replaces the keys found in the body. Body keys outside the list are then
    // not checked, and listed columns stay even when no row has them.
    if (columns) {
        for (const QString &column : *columns) {
            if (!table.column(column)) {
                throw CatalogMiss(errorResponse(
                    400, QStringLiteral("PGRST204"),
                    QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(column, table.name)));
            }
        }
        keys = *columns;
    } else {
        for (const QString &key : keys)
            checkColumn(table, key);
    }

    // A lone object is wrapped as text: `{"a":1}` becomes `[{"a":1}]`.
    const QByteArray rowsJson = document.isArray() ? body : '[' + body + ']';
    // Without missingDefault the rows stay together under the union of their keys, however much
    // their own keys differ.
    if (!missingDefault || rows.size() < 2)
        return {WriteBody{keys, rowsJson}};

    // Rows that leave out different columns are inserted in groups, so each absent column takes
    // its DEFAULT rather than NULL.
    QList<WriteBody> groups;
    QList<QJsonArray> groupRows;
    for (const QJsonValue &row : rows) {
        // Built in the order of `keys`, so rows with the same columns give equal lists whatever
        // order they were written in.
        QStringList present;
        const QJsonObject object = row.toObject();
        for (const QString &key : keys) {
            if (object.contains(key))
                present.append(key);
        }
        qsizetype index = -1;
        // At most one group can match, because a column list is added only when no group has it
        // yet.
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (groups[i].columns == present)
                index = i;
        }
        // Both lists grow together, so one index serves both. Rows with the keys a,b then a then
        // a,b make two groups: the first and third row, and the second.
        if (index < 0) {
            groups.append(WriteBody{present, {}});
            groupRows.append(QJsonArray());
            index = groups.size() - 1;
        }
        groupRows[index].append(object);
    }
    // All rows have the same columns, so the request's own text can be used.
    if (groups.size() == 1)
        return {WriteBody{groups.first().columns, rowsJson}};
    for (qsizetype i = 0; i < groups.size(); ++i)
        groups[i].rowsJson = compact(groupRows[i]);
    return groups;
}

WriteBody WriteBodyReader::forUpdate(const TableInfo &table, const QByteArray &body)
{
    const QJsonDocument document = parse(body);
    if (!document.isObject())
        invalidBody(QStringLiteral("The body of an update must be one JSON object"));
    WriteBody write;
    // An empty object passes and leaves `columns` empty; the caller has to handle that case.
    for (const QString &key : document.object().keys()) {
        checkColumn(table, key);
        write.columns.append(key);
    }
    write.rowsJson = body;
    return write;
}

} // namespace kestrel::backend::rest
