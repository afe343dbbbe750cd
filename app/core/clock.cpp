/*
 * Answers the current moment and the local zone, each from an override when one is set and from
 * the system otherwise. The overrides are shared by the whole process, while the held zone and its
 * count belong to one thread.
 */
#include "app/core/clock.h"

#include <optional>

namespace kestrel {

namespace {

std::function<QDateTime()> &nowSource()
{
    static std::function<QDateTime()> source;
    return source;
}

std::optional<QTimeZone> &zoneOverride()
{
    static std::optional<QTimeZone> zone;
    return zone;
}

// The zone read for the live holds of this thread, read at its first use.
struct HeldZone {
    int holds = 0;
    std::optional<QTimeZone> zone;
};

HeldZone &heldZone()
{
    thread_local HeldZone held;
    return held;
}

} // namespace

QDateTime Clock::now()
{
    return nowSource() ? nowSource()() : QDateTime::currentDateTime();
}

QTimeZone Clock::localZone()
{
    // The override comes before the held zone, so one set while a hold lives takes effect at once.
    if (zoneOverride())
        return *zoneOverride();
    HeldZone &held = heldZone();
    if (held.holds == 0)
        return QTimeZone::systemTimeZone();
    if (!held.zone)
        held.zone = QTimeZone::systemTimeZone();
    return *held.zone;
}

void Clock::setNow(std::function<QDateTime()> source)
{
    nowSource() = std::move(source);
}

void Clock::setLocalZone(const QTimeZone &zone)
{
    zoneOverride() = zone;
}

void Clock::reset()
{
    nowSource() = nullptr;
    zoneOverride().reset();
}

Clock::ZoneHold::ZoneHold()
{
    ++heldZone().holds;
}

Clock::ZoneHold::~ZoneHold()
{
    HeldZone &held = heldZone();
    // Two overlapping holds count 1, 2, 1, 0; the zone is dropped at 0, whichever ends first.
    if (--held.holds == 0)
        held.zone.reset();
}

} // namespace kestrel
