/*
 * Turns trip summary figures into the texts shown on the banner and driver cards. The functions
 * keep no state, and several return an empty string to say that there is nothing to show.
 */
#include "app/fleet/companion_trips/companion_trip_labels.h"

#include "app/fleet/fleet_labels.h"

#include <cmath>

namespace kestrel::companion_trip_labels {

BannerFigures banner(const QList<TripSummaryRow> &rows)
{
    qint64 trips = 0;
    double km = 0;
    for (const TripSummaryRow &row : rows) {
        trips += row.tripCount;
        km += row.totalDistanceKm;
    }
    // Rounded once, after adding up: 1.4 and 1.4 km give 2.8 and so "3", where rounding each row
    // would give 2.
    return {QString::number(rows.size()), QString::number(trips), QString::number(qint64(std::round(km)))};
}

QString tripsText(int count)
{
    return QStringLiteral("%1 trips").arg(count);
}

QString distanceText(double km)
{
    return fleet_labels::fixed(km, 1) + QStringLiteral(" km");
}

QString fuelText(double litres)
{
    return litres > 0 ? fleet_labels::fixed(litres, 1) + QStringLiteral(" L") : QString();
}

QString lastTripText(const std::optional<QString> &startedAt)
{
    if (!startedAt)
        return {};
    // The trip stamp's local day: its "d MMM yyyy HH:mm" without the time.
    const QString stamped = fleet_labels::tripDateTime(*startedAt);
    // Getting the input back unchanged marks an unreadable stamp, which is kept whole. Otherwise
    // "5 Mar 2025 14:30" is cut at its last space.
    const QString day = stamped == *startedAt ? stamped : stamped.left(stamped.lastIndexOf(QLatin1Char(' ')));
    return QStringLiteral("Last trip: ") + day;
}

QString codeText(const QString &companionRef)
{
    return companionRef.isEmpty() ? QString() : QStringLiteral("Code: ") + companionRef;
}

QString initial(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

} // namespace kestrel::companion_trip_labels
