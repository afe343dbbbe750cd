/*
 * Keeps one process-wide multiplier for millisecond durations, never below zero; at 0.5,
 * scaled(25) turns 12.5 into 13.
 */
#include "app/ui/ui_timing.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

double g_scale = 1.0;

} // namespace

void UiTiming::setScale(double scale)
{
    g_scale = std::max(0.0, scale);
}

double UiTiming::scale()
{
    return g_scale;
}

int UiTiming::scaled(int ms)
{
    return static_cast<int>(std::lround(ms * g_scale));
}

} // namespace kestrel
