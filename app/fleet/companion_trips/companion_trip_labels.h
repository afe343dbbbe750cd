#pragma once

#include "app/fleet/driver_report.h"

#include <QList>
#include <QString>

namespace kestrel::companion_trip_labels {

// The banner: number of drivers, total trips, total km rounded to a whole number (halves up).
struct BannerFigures {
    QString drivers;
    QString trips;
    QString kilometres;
    friend bool operator==(const BannerFigures &, const BannerFigures &) = default;
};
BannerFigures banner(const QList<TripSummaryRow> &rows);

// "12 trips" (always that plural), "12.3 km", and "4.5 L" or empty when no fuel was recorded.
QString tripsText(int count);
QString distanceText(double km);
QString fuelText(double litres);
// "Last trip: 5 Mar 2025" in local time; an unreadable stamp as stored; empty without one.
QString lastTripText(const std::optional<QString> &startedAt);
// "Code: ABCD1234"; empty without a code.
QString codeText(const QString &companionRef);
// The avatar's letter: the name's first character in upper case, "?" for an empty name.
QString initial(const QString &name);

} // namespace kestrel::companion_trip_labels
