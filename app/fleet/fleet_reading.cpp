/*
 * Converts loose JSON values to typed ones, with none for what is missing. textForm() is the base:
 * lenientDate() and embeddedText() go through it, so they see numbers and booleans as text too.
 */
#include "app/fleet/fleet_reading.h"

#include "app/core/clock.h"
#include "app/core/json_field_reader.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace kestrel {

std::optional<QString> FleetReading::textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers print without fraction or exponent: 12.0 gives 12, while 12.5 stays 12.5.
        // The limit keeps the cast well inside the range of qint64.
        if (std::trunc(number) == number && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

std::optional<int> FleetReading::optionalInteger(const JsonFieldReader &in, const QString &key)
{
    // Tested first, so that a missing reading is not turned into the fallback 0.
    if (in.isNull(key))
        return std::nullopt;
    return in.truncatedInteger(key, 0);
}

std::optional<double> FleetReading::optionalReal(const JsonFieldReader &in, const QString &key)
{
    if (in.isNull(key))
        return std::nullopt;
    return in.real(key, 0);
}

std::optional<QDateTime> FleetReading::lenientDate(const QJsonValue &value)
{
    const std::optional<QString> text = textForm(value);
    if (!text)
        return std::nullopt;
    // Ten characters select the bare day form, as in 2025-03-05; ten characters that are no date
    // end here as none.
    if (text->size() == 10) {
        const QDate day = QDate::fromString(*text, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        return QDateTime(day, QTime(0, 0), Clock::localZone());
    }
    QDateTime moment = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    if (moment.timeSpec() == Qt::LocalTime)
        moment = QDateTime(moment.date(), moment.time(), Clock::localZone());
    return moment;
}

QString FleetReading::dayText(const QDateTime &moment)
{
    // No conversion takes place: 2025-03-05T23:30:00Z stays 2025-03-05 even where the local day is
    // already the 6th.
    return moment.toString(Qt::ISODate).left(10);
}

std::optional<QString> FleetReading::embeddedText(const QJsonObject &row, const QString &table, const QString &column)
{
    // An absent key yields an undefined value, which fails the object test just as null does.
    const QJsonValue embed = row.value(table);
    if (!embed.isObject())
        return std::nullopt;
    return textForm(embed.toObject().value(column));
}

} // namespace kestrel
