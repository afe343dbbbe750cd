#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrel {

// The reading rules the fleet rows share beyond JsonFieldReader.
class JsonFieldReader;

class FleetReading {
public:
    // Any number truncated toward zero; none for absent or null.
    static std::optional<int> optionalInteger(const JsonFieldReader &in, const QString &key);
    static std::optional<double> optionalReal(const JsonFieldReader &in, const QString &key);
    // A string as is, a number in its shortest decimal form, true/false; none for absent or null.
    static std::optional<QString> textForm(const QJsonValue &value);
    // Absent, null or unparsable gives none. A bare day is local midnight of that day; a timestamp
    // without a zone is local time.
    static std::optional<QDateTime> lenientDate(const QJsonValue &value);
    // "yyyy-MM-dd": the date part of the moment's ISO 8601 text, in its own zone.
    static QString dayText(const QDateTime &moment);
    // `column` of the embedded object `table`, in text form; none when the embed is no object or the
    // value is null.
    static std::optional<QString> embeddedText(const QJsonObject &row, const QString &table, const QString &column);
};

} // namespace kestrel
