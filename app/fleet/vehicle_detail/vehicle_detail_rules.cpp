/*
 * Turns the values of vehicles, trips, fuel logs and inspections into the short texts, date tones
 * and bar fill of a vehicle's page. The functions depend on their arguments alone: the caller
 * passes the current time in, so a result can be checked with fixed inputs. The line builders
 * share one date format and one separator, and put a placeholder such as "?" or "Start" where an
 * optional value is absent.
 */
#include "app/fleet/vehicle_detail/vehicle_detail_rules.h"

#include "app/fleet/fleet_inspection.h"
#include "app/fleet/fleet_labels.h"
#include "app/fleet/fleet_trip.h"
#include "app/fleet/fuel_log.h"

#include <QStringList>

namespace kestrel::vehicle_detail {

namespace {

const QString kDot = QStringLiteral(" \u00b7 ");

// Only a count of exactly 1 stays singular, so no failures reads "0 issues".
QString plural(int count, const QString &word)
{
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

// Taken by value because replace() edits the string in place: "pre_trip" becomes "pre trip" and
// the caller's text is untouched.
QString spaced(QString code)
{
    return code.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

QString dateText(const QDateTime &moment)
{
    return fleet_labels::dayMonthYear(moment.date());
}

DateTone dateTone(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return DateTone::None;
    // The past is tested first, since the test for Soon has no lower bound. A date equal to now is
    // Soon; one exactly 30 days ahead is already Plain.
    if (*date < now)
        return DateTone::Past;
    if (*date < now.addSecs(kSoonSeconds))
        return DateTone::Soon;
    return DateTone::Plain;
}

std::optional<OdoBar> odoBar(int odometer, std::optional<int> limit)
{
    if (!limit)
        return std::nullopt;
    OdoBar bar;
    bar.reached = odometer >= *limit;
    // Guards the division. An odometer of 45000 against 60000 fills 0.75, and 66000 gives 1.1, cut
    // to 1. A limit of 0 keeps the fill at 0, though reached is true for an odometer of 0 or more.
    if (*limit > 0) {
        const double raw = double(odometer) / *limit;
        bar.fill = raw < 0 ? 0 : (raw > 1 ? 1 : raw);
    }
    return bar;
}

QString decimalText(double value)
{
    // At most 15 significant digits: 60 prints as "60" and gains ".0", while 62.5 stays. Exponent
    // forms such as "1e+20" are left alone, as a suffix would garble them.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString tripTitle(const FleetTrip &trip)
{
    // An absent place and an empty one end up the same, so both get the placeholder.
    const QString start = trip.startLocation.value_or(QString());
    const QString end = trip.endLocation.value_or(QString());
    return (start.isEmpty() ? QStringLiteral("Start") : start) + QStringLiteral(" \u2192 ")
           + (end.isEmpty() ? QStringLiteral("...") : end);
}

QString tripLine(const FleetTrip &trip)
{
    QString line = dateText(trip.startedAt) + kDot
                   + (trip.distanceKm ? fleet_labels::fixed(*trip.distanceKm, 1) : QStringLiteral("?")) + QStringLiteral(" km");
    // Trimming only decides whether the purpose is blank; the text is shown as stored.
    if (trip.purpose && !trip.purpose->trimmed().isEmpty())
        line += kDot + *trip.purpose;
    return line;
}

QString fuelTitle(const FuelLog &log)
{
    return fleet_labels::fixed(log.litres, 1) + QStringLiteral(" L");
}

QString fuelLine(const FuelLog &log)
{
    QStringList parts{QStringLiteral("R") + (log.totalCost ? fleet_labels::fixed(*log.totalCost, 2) : QStringLiteral("?"))};
    if (log.stationName && !log.stationName->trimmed().isEmpty())
        parts << *log.stationName;
    parts << dateText(log.filledAt);
    return parts.join(kDot);
}

CheckResult resultOf(const std::optional<bool> &stored)
{
    if (!stored)
        return CheckResult::NotRecorded;
    return *stored ? CheckResult::Passed : CheckResult::Failed;
}

QString resultText(CheckResult result)
{
    switch (result) {
    case CheckResult::Passed:
        return QStringLiteral("PASS");
    case CheckResult::Failed:
        return QStringLiteral("FAIL");
    case CheckResult::NotRecorded:
        break;
    }
    return QStringLiteral("Not recorded");
}

QString inspectionTitle(const QString &type)
{
    return spaced(type) + QStringLiteral(" inspection");
}

QString inspectionHeading(const QString &type)
{
    return spaced(type).toUpper() + QStringLiteral(" INSPECTION");
}

QString inspectionLine(const FleetInspection &inspection)
{
    return dateText(inspection.inspectedAt) + kDot + plural(inspection.failCount(), QStringLiteral("issue"));
}

QString inspectionSheetLine(const FleetInspection &inspection)
{
    return dateText(inspection.inspectedAt) + kDot
           + (inspection.odometer ? QString::number(*inspection.odometer) + QStringLiteral(" km")
                                  : QStringLiteral("Odometer N/A"));
}

QString failedItemsText(int count)
{
    return plural(count, QStringLiteral("item")) + QStringLiteral(" failed");
}

const QStringList &checklistLabels()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const QStringList labels = {
        QStringLiteral("Tyres (condition & pressure)"),
        QStringLiteral("Brakes"),
        QStringLiteral("Lights (head, tail, indicators)"),
        QStringLiteral("Oil level"),
        QStringLiteral("Coolant level"),
        QStringLiteral("Windscreen (no cracks)"),
        QStringLiteral("Mirrors"),
        QStringLiteral("Horn"),
        QStringLiteral("Seatbelts"),
        QStringLiteral("Fire extinguisher"),
        QStringLiteral("First aid kit"),
        QStringLiteral("Warning triangle"),
    };
    return labels;
}

} // namespace kestrel::vehicle_detail
