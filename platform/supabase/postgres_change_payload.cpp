/*
 * Rebuilds a server change so that its cells carry JSON types instead of database text. fromChange
 * picks the rows that fit the event and gives them to convertRecord, which finds each column's
 * type and calls convertCell. Array types go on to toArray, which calls convertCell again for each
 * element. A value that a converter cannot read is passed on unchanged, so one odd cell does not
 * cost the listener the row.
 */
#include "platform/supabase/postgres_change_payload.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace kestrel::supabase {

namespace {

// The longest leading number, as JavaScript's parseFloat reads it.
QJsonValue toNumber(const QJsonValue &value)
{
    if (!value.isString())
        return value;
    // Anchored at the start only: "12.5abc" gives 12.5, ".5" gives 0.5 and "1e" gives 1, while
    // "NaN" has no match and stays a string.
    static const QRegularExpression leadingNumber(
        QStringLiteral(R"(^\s*([+-]?(?:Infinity|(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)))"));
    const QRegularExpressionMatch match = leadingNumber.match(value.toString());
    if (!match.hasMatch())
        return value;
    const QString number = match.captured(1);
    if (number.endsWith(QLatin1String("Infinity")))
        return number.startsWith(QLatin1Char('-')) ? -qInf() : qInf();
    return number.toDouble();
}

// Only the texts "t" and "f" are converted; null and real booleans pass through.
QJsonValue toBoolean(const QJsonValue &value)
{
    if (value == QJsonValue(QStringLiteral("t")))
        return true;
    if (value == QJsonValue(QStringLiteral("f")))
        return false;
    return value;
}

// Any JSON text, scalars included; the text itself when it is not JSON.
QJsonValue parseJsonText(const QJsonValue &value)
{
    if (!value.isString())
        return value;
    QJsonParseError error;
    // QJsonDocument is built around a top-level array or object, so the brackets let a scalar
    // parse: 5 is read as [5].
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + value.toString().toUtf8() + "]", &error);
    // The size test refuses text that parses only because of the brackets: "1,2" yields two
    // elements and an empty text none, so both stay strings.
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return value;
    return wrapped.array().first();
}

QJsonValue toTimestampString(const QJsonValue &value)
{
    if (!value.isString())
        return value;
    QString text = value.toString();
    // Only the first space, the one between date and time, is replaced; text without a space is
    // returned as it is.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space >= 0)
        text[space] = QLatin1Char('T');
    return text;
}

// A PostgreSQL array literal "{a,b}" as a list of converted elements.
QJsonValue toArray(const QJsonValue &value, const QString &elementType)
{
    if (!value.isString())
        return value;
    const QString text = value.toString();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('{')) || !text.endsWith(QLatin1Char('}')))
        return value;
    const QString inner = text.mid(1, text.size() - 2);
    QJsonArray elements;
    QJsonParseError error;
    // Numbers already form valid JSON, so {1,2} parses as [1,2] and {} as an empty list. Bare
    // words do not: {a,b} fails and is split at its comma below.
    const QJsonDocument parsed = QJsonDocument::fromJson("[" + inner.toUtf8() + "]", &error);
    if (error.error == QJsonParseError::NoError) {
        elements = parsed.array();
    } else if (!inner.isEmpty()) {
        for (const QString &part : inner.split(QLatin1Char(',')))
            elements.append(part);
    }
    QJsonArray converted;
    // Elements from either route are still unconverted here. For type bool, {t,f} was split into
    // two texts, which now become true and false.
    for (const QJsonValue &element : elements)
        converted.append(PostgresChangePayload::convertCell(elementType, element));
    return converted;
}

} // namespace

QJsonValue PostgresChangePayload::convertCell(const QString &type, const QJsonValue &value)
{
    // "_int4" goes to toArray as "int4", and its elements come back to this method under that
    // type.
    if (type.startsWith(QLatin1Char('_')))
        return toArray(value, type.mid(1));
    if (type == QLatin1String("bool"))
        return toBoolean(value);
    static const QStringList numeric{QStringLiteral("float4"), QStringLiteral("float8"), QStringLiteral("int2"),
                                     QStringLiteral("int4"),   QStringLiteral("int8"),   QStringLiteral("numeric"),
                                     QStringLiteral("oid")};
    if (numeric.contains(type))
        return toNumber(value);
    if (type == QLatin1String("json") || type == QLatin1String("jsonb"))
        return parseJsonText(value);
    if (type == QLatin1String("timestamp"))
        return toTimestampString(value);
    // Other types, such as text or uuid, keep the value the server sent.
    return value;
}

QJsonObject PostgresChangePayload::convertRecord(const QJsonArray &columns, const QJsonValue &record)
{
    QJsonObject converted;
    // A null or missing record reads as an empty object and gives an empty result.
    const QJsonObject row = record.toObject();
    // The row drives the loop, so a column that is listed but absent from the row is not added.
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        QString type;
        for (const QJsonValue &column : columns) {
            if (column[QStringLiteral("name")].toString() == it.key()) {
                type = column[QStringLiteral("type")].toString();
                break;
            }
        }
        // A field with no matching column, or one without a type, is kept as it came rather than
        // dropped.
        converted.insert(it.key(), type.isEmpty() ? it.value() : convertCell(type, it.value()));
    }
    return converted;
}

PostgresChangePayload PostgresChangePayload::fromChange(const QJsonObject &data)
{
    PostgresChangePayload payload;
    payload.schema = data.value(QStringLiteral("schema")).toString();
    payload.table = data.value(QStringLiteral("table")).toString();
    payload.commitTimestamp = data.value(QStringLiteral("commit_timestamp")).toString();
    payload.eventType = data.value(QStringLiteral("type")).toString();
    payload.errors = data.value(QStringLiteral("errors"));
    // Inserting an undefined value into a QJsonObject removes the key, so null is what keeps
    // "errors" present in toJson.
    if (payload.errors.isUndefined())
        payload.errors = QJsonValue::Null;
    const QJsonArray columns = data.value(QStringLiteral("columns")).toArray();
    // UPDATE passes both this test and the next and fills both rows; an unknown event type fills
    // neither.
    if (payload.eventType == QLatin1String("INSERT") || payload.eventType == QLatin1String("UPDATE"))
        payload.newRecord = convertRecord(columns, data.value(QStringLiteral("record")));
    if (payload.eventType == QLatin1String("UPDATE") || payload.eventType == QLatin1String("DELETE"))
        payload.oldRecord = convertRecord(columns, data.value(QStringLiteral("old_record")));
    return payload;
}

QJsonObject PostgresChangePayload::toJson() const
{
    return {{QStringLiteral("schema"), schema},
            {QStringLiteral("table"), table},
            {QStringLiteral("commit_timestamp"), commitTimestamp},
            {QStringLiteral("eventType"), eventType},
            {QStringLiteral("new"), newRecord},
            {QStringLiteral("old"), oldRecord},
            {QStringLiteral("errors"), errors}};
}

} // namespace kestrel::supabase
