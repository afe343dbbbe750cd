/*
 * Formats a moment by the clock time it already carries; only now() converts to the local zone
 * first.
 */
#include "app/core/local_timestamp.h"

#include "app/core/clock.h"

namespace kestrel {

QString LocalTimestamp::format(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QString LocalTimestamp::now()
{
    return format(Clock::now().toTimeZone(Clock::localZone()));
}

} // namespace kestrel
