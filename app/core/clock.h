#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace kestrel {

// "Now" and the local time zone for every rule that depends on them; tests fix both.
class Clock {
public:
    static QDateTime now();
    static QTimeZone localZone();

    static void setNow(std::function<QDateTime()> source);
    static void setLocalZone(const QTimeZone &zone);
    // Back to the system clock and the system's time zone.
    static void reset();
};

} // namespace kestrel
