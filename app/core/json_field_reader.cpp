/*
 * Looks up keys in the JSON object it was built with and turns their values into C++ types. The
 * optional reads check absent or null first, then the JSON type, and only then convert; the
 * required ones check presence and go on through the optional read. A wrong type ends in fail(),
 * which throws, so the code after each check can rely on the type. The held object is not changed
 * by a read, so the order of calls is free.
 */
#include "app/core/json_field_reader.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace kestrel {

JsonTypeError::JsonTypeError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

JsonFieldReader::JsonFieldReader(QJsonObject json)
    : m_json(std::move(json))
{
}

bool JsonFieldReader::isNull(const QString &key) const
{
    const QJsonValue value = m_json.value(key);
    return value.isUndefined() || value.isNull();
}

void JsonFieldReader::requirePresent(const QString &key) const
{
    if (isNull(key))
        throw JsonTypeError(QStringLiteral("%1 is required").arg(key));
}

// An empty text counts as present and passes; only absent and null throw.
QString JsonFieldReader::requiredText(const QString &key) const
{
    requirePresent(key);
    return text(key);
}

QDateTime JsonFieldReader::requiredTimestamp(const QString &key) const
{
    const QDateTime moment = QDateTime::fromString(requiredText(key), Qt::ISODateWithMs);
    if (!moment.isValid())
        throw JsonTypeError(QStringLiteral("%1 must be an ISO 8601 timestamp").arg(key));
    return moment;
}

// Both parts go into one arg() call, so a key that itself contains "%2" is not filled in a second
// time.
void JsonFieldReader::fail(const QString &key, const char *expected) const
{
    throw JsonTypeError(QStringLiteral("%1 must be %2").arg(key, QLatin1String(expected)));
}

// Each read looks its key up once: a list of thousands of rows reads every key of every row.
QString JsonFieldReader::text(const QString &key, const QString &fallback) const
{
    const QJsonValue value = m_json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        fail(key, "a text");
    return value.toString();
}

std::optional<QString> JsonFieldReader::optionalText(const QString &key) const
{
    const QJsonValue value = m_json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        fail(key, "a text");
    return value.toString();
}

int JsonFieldReader::integer(const QString &key, int fallback) const
{
    const QJsonValue value = m_json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble())
        fail(key, "an integer");
    const double number = value.toDouble();
    // 3.0 reads as 3, while 3.5 and 2147483648 throw. The range must be checked before the cast,
    // which is undefined for a double outside int.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        fail(key, "an integer");
    return int(number);
}

int JsonFieldReader::truncatedInteger(const QString &key, int fallback) const
{
    if (isNull(key))
        return fallback;
    const QJsonValue value = m_json.value(key);
    if (!value.isDouble())
        fail(key, "a number");
    const double number = std::trunc(value.toDouble());
    // NaN compares false with both limits below and would reach the cast, so it is refused first.
    if (std::isnan(number))
        fail(key, "a number");
    // -2.7 gives -2, and 3e9 gives 2147483647 instead of an error.
    if (number <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (number >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(number);
}

double JsonFieldReader::real(const QString &key, double fallback) const
{
    const QJsonValue value = m_json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble())
        fail(key, "a number");
    return value.toDouble();
}

bool JsonFieldReader::truth(const QString &key, bool fallback) const
{
    const QJsonValue value = m_json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        fail(key, "true or false");
    return value.toBool();
}

QStringList JsonFieldReader::commaList(const QString &key) const
{
    const QJsonValue value = m_json.value(key);
    // Unlike the other reads this one does not throw: a number or an object gives an empty list,
    // as null does.
    if (!value.isString())
        return {};
    QStringList pieces;
    for (const QString &piece : value.toString().split(QLatin1Char(','))) {
        // " a, ,b," gives "a" and "b".
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}

} // namespace kestrel
