#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

namespace kestrel {

// Moments of the program's start on the monotonic clock, for the start-up bench: kept only when
// KESTREL_FIRST_FRAME_PROBE is set, so an ordinary start pays one environment read.
class StartupMarks {
public:
    static bool enabled();
    static void mark(const char *name);
    // Each mark's name and CLOCK_MONOTONIC time in nanoseconds, in the order they were made.
    static QList<std::pair<QByteArray, qint64>> marks();
    static qint64 monotonicNs();
};

} // namespace kestrel
