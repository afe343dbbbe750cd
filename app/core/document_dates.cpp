#include "app/core/document_dates.h"

#include "app/core/clock.h"

namespace kestrel {

std::optional<QDateTime> DocumentDates::parse(const QJsonValue &value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QLatin1Char('T')) && !text.contains(QLatin1Char(' '))) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return date.startOfDay(Clock::localZone());
        return std::nullopt;
    }
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

QString DocumentDates::datePart(const QDateTime &moment)
{
    return moment.date().toString(Qt::ISODate);
}

} // namespace kestrel
