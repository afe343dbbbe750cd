#include "app/core/document_dates.h"

#include "app/core/clock.h"

#include <QStringView>

namespace kestrel {

namespace {

// The decimal number in text[from, from + count); -1 when a character is not a digit.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype at = from; at < from + count; ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyy-MM-dd" at the start of the text; invalid otherwise.
QDate leadingDate(QStringView text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day);
}

// The form the backend sends, "yyyy-MM-ddTHH:mm:ss[.f…][Z|±HH[:]mm|±HH]", read without the general
// ISO 8601 parser (a list of thousands of rows reads thousands of these). None for any other form
// and for the rare cases whose rounding or carry the general parser decides; those go to it.
std::optional<QDateTime> fixedFormatMoment(QStringView text)
{
    const qsizetype size = text.size();
    if (size < 19 || (text[10] != u'T' && text[10] != u' ') || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const QDate date = leadingDate(text);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (!date.isValid() || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;

    qsizetype at = 19;
    int msec = 0;
    if (at < size && text[at] == u'.') {
        const qsizetype from = ++at;
        while (at < size && text[at] >= u'0' && text[at] <= u'9')
            ++at;
        const qsizetype count = at - from;
        if (count == 0 || count > 9)
            return std::nullopt;
        const int fraction = digitsAt(text, from, count);
        int scale = 1;
        for (qsizetype i = count; i < 3; ++i)
            scale *= 10;
        int divisor = 1;
        for (qsizetype i = 3; i < count; ++i)
            divisor *= 10;
        const int rest = fraction % divisor;
        // An exact half, or a fraction rounding up to a whole second: the general parser decides.
        if (divisor > 1 && rest * 2 == divisor)
            return std::nullopt;
        msec = fraction / divisor * scale + (rest * 2 > divisor ? 1 : 0);
        if (msec >= 1000)
            return std::nullopt;
    }
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;

    if (at == size)
        return QDateTime(date, time);
    if (text[at] == u'Z' && at + 1 == size)
        return QDateTime(date, time, Qt::UTC);
    if (text[at] != u'+' && text[at] != u'-')
        return std::nullopt;
    const int sign = text[at] == u'-' ? -1 : 1;
    const QStringView zone = text.sliced(at + 1);
    int zoneHours = -1;
    int zoneMinutes = 0;
    if (zone.size() == 2) {
        zoneHours = digitsAt(zone, 0, 2);
    } else if (zone.size() == 4) {
        zoneHours = digitsAt(zone, 0, 2);
        zoneMinutes = digitsAt(zone, 2, 2);
    } else if (zone.size() == 5 && zone[2] == u':') {
        zoneHours = digitsAt(zone, 0, 2);
        zoneMinutes = digitsAt(zone, 3, 2);
    }
    if (zoneHours < 0 || zoneHours > 14 || zoneMinutes < 0 || zoneMinutes > 59)
        return std::nullopt;
    const int offset = sign * (zoneHours * 3600 + zoneMinutes * 60);
    if (offset == 0)
        return QDateTime(date, time, Qt::UTC);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace

std::optional<QDateTime> DocumentDates::parse(const QJsonValue &value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QLatin1Char('T')) && !text.contains(QLatin1Char(' '))) {
        QDate date = text.size() == 10 ? leadingDate(text) : QDate();
        if (!date.isValid())
            date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return date.startOfDay(Clock::localZone());
        return std::nullopt;
    }
    if (std::optional<QDateTime> moment = fixedFormatMoment(text))
        return moment;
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
