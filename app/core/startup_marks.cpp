/*
 * Collects named times in one process-wide list; the first call of enabled() fixes for the whole
 * run whether marks are kept.
 */
#include "app/core/startup_marks.h"

#include <QtGlobal>

#include <time.h>

namespace kestrel {

namespace {

QList<std::pair<QByteArray, qint64>> &recorded()
{
    static QList<std::pair<QByteArray, qint64>> marks;
    return marks;
}

} // namespace

bool StartupMarks::enabled()
{
    static const bool on = qEnvironmentVariableIsSet("KESTREL_FIRST_FRAME_PROBE");
    return on;
}

qint64 StartupMarks::monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds and the nanosecond rest make one number: 2 s and 5 ns give 2000000005.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void StartupMarks::mark(const char *name)
{
    if (enabled())
        recorded().append({QByteArray(name), monotonicNs()});
}

QList<std::pair<QByteArray, qint64>> StartupMarks::marks()
{
    return recorded();
}

} // namespace kestrel
