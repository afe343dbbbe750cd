/*
 * Decides whether a reason passes by exact, case-sensitive comparison; a reason without "_" is its
 * own first word.
 */
#include "app/core/refresh_reason_filter.h"

namespace kestrel {

bool RefreshReasonFilter::accepts(const QString &reason) const
{
    if (wholeReasons.isEmpty() && firstWords.isEmpty())
        return true;
    return wholeReasons.contains(reason) || firstWords.contains(firstWordOf(reason));
}

QString RefreshReasonFilter::firstWordOf(const QString &reason)
{
    return reason.section(QLatin1Char('_'), 0, 0);
}

} // namespace kestrel
