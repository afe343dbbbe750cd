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

    // While one lives, localZone() reads the system's zone once and answers that: a load that
    // turns thousands of dates into moments asks the system once, not once per date. Holds may
    // overlap (coroutines end in any order); the zone is read again after the last one ends.
    class ZoneHold {
    public:
        ZoneHold();
        ~ZoneHold();
        ZoneHold(const ZoneHold &) = delete;
        ZoneHold &operator=(const ZoneHold &) = delete;
    };
};

} // namespace kestrel
