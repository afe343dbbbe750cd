#pragma once

#include <QDateTime>
#include <QString>

namespace kestrel {

// The timestamps services write themselves: ISO 8601 in the local time zone, without a zone
// designator ("2027-03-01T09:15:00.123").
class LocalTimestamp {
public:
    static QString format(const QDateTime &moment);
    // Clock::now() in Clock::localZone().
    static QString now();
};

} // namespace kestrel
