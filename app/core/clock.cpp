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

} // namespace

QDateTime Clock::now()
{
    return nowSource() ? nowSource()() : QDateTime::currentDateTime();
}

QTimeZone Clock::localZone()
{
    return zoneOverride() ? *zoneOverride() : QTimeZone::systemTimeZone();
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

} // namespace kestrel
