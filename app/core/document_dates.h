#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrel {

// Dates of stored documents: read from ISO 8601 texts, written as their date part.
class DocumentDates {
public:
    // A date-time, or a bare date as the start of that day on the local clock; none when absent
    // or unparseable.
    static std::optional<QDateTime> parse(const QJsonValue &value);
    // "2030-03-31": the date part of the moment's ISO 8601 text.
    static QString datePart(const QDateTime &moment);
};

} // namespace kestrel
