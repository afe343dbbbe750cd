#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

struct FleetInspection;
struct FleetTrip;
struct FuelLog;

// The texts and colour rules of a vehicle's page, apart from its widgets.
namespace vehicle_detail {

// "5/3/2025": the date as stored, in its own zone, without leading zeros.
QString dateText(const QDateTime &moment);

// How a compliance date line reads against now. A bare day is the start of that day, so today's
// date is already past.
enum class DateTone { None, Past, Soon, Plain };
DateTone dateTone(const std::optional<QDateTime> &date, const QDateTime &now);
inline constexpr qint64 kSoonSeconds = 30LL * 24 * 3600;

// The Info tab's service bar: the odometer's share of the limit, red from the limit on.
struct OdoBar {
    double fill = 0; // 0..1; 0 for a limit of 0
    bool reached = false;
};
// None without a limit.
std::optional<OdoBar> odoBar(int odometer, std::optional<int> limit);

// "60.0": a decimal number as written, always with a fractional part.
QString decimalText(double value);

// The trip card's two lines: "Start → ..." and "5/3/2025 · 12.5 km · Delivery".
QString tripTitle(const FleetTrip &trip);
QString tripLine(const FleetTrip &trip);
// The fuel card's lines: "45.0 L" and "R812.50 · Engen · 5/3/2025".
QString fuelTitle(const FuelLog &log);
QString fuelLine(const FuelLog &log);

// A stored yes/no of an inspection: an absent answer is not a pass.
enum class CheckResult { Passed, Failed, NotRecorded };
CheckResult resultOf(const std::optional<bool> &stored);
// "PASS", "FAIL", "Not recorded".
QString resultText(CheckResult result);

// "pre trip inspection"; the sheet's header "PRE TRIP INSPECTION".
QString inspectionTitle(const QString &type);
QString inspectionHeading(const QString &type);
// "5/3/2025 · 1 issue"; the sheet's "5/3/2025 · 48250 km" or "… · Odometer N/A".
QString inspectionLine(const FleetInspection &inspection);
QString inspectionSheetLine(const FleetInspection &inspection);
// "1 item failed", "4 items failed".
QString failedItemsText(int count);
// The checklist's labels, in the order of FleetInspection::checklistColumns().
const QStringList &checklistLabels();

} // namespace vehicle_detail
} // namespace kestrel
