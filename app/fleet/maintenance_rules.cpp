/*
 * Holds the widget-free decisions behind the maintenance screens: status order, amounts as text,
 * the odometer bar and the reading of typed numbers.
 */
#include "app/fleet/maintenance_rules.h"

#include "app/core/amount_parser.h"

#include <algorithm>
#include <cmath>

namespace kestrel::maintenance_rules {

std::optional<int> flowStep(const QString &status)
{
    for (int step = 0; step < int(std::size(kFlow)); ++step) {
        if (FleetStatus::wire(kFlow[step]) == status)
            return step;
    }
    return std::nullopt;
}

QList<MaintenanceStatus> nextSteps(const QString &status)
{
    // The search starts one past the current step, so steps may be skipped but not taken back:
    // Booking (step 1) yields InService and Completed.
    QList<MaintenanceStatus> steps;
    const std::optional<int> step = flowStep(status);
    if (!step)
        return steps;
    for (int later = *step + 1; later < int(std::size(kFlow)); ++later)
        steps << kFlow[later];
    return steps;
}

bool isHistory(const QString &status)
{
    return status == FleetStatus::wire(MaintenanceStatus::Completed) ||
           status == FleetStatus::wire(MaintenanceStatus::Cancelled);
}

QString words(const QString &code)
{
    QString text = code;
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString wholeRand(double amount)
{
    // costFieldText() is empty for amounts that round to 0 or are not finite; padding to one
    // character turns that into "R0", while "1500" is already longer and stays.
    return QStringLiteral("R") + costFieldText(amount).rightJustified(1, QLatin1Char('0'));
}

QString costFieldText(double cost)
{
    if (!std::isfinite(cost))
        return QString();
    // Rounding comes before the zero test, so 0.4 gives an empty field and 0.5 gives "1".
    const long long rand = std::llround(cost);
    return rand == 0 ? QString() : QString::number(rand);
}

OdometerBar odometerBar(int odometer, int limit)
{
    OdometerBar bar;
    const double raw = limit == 0 ? 0.0 : double(odometer) / limit;
    bar.ratio = std::clamp(raw, 0.0, 1.0);
    // Due compares the integers, free of rounding; Near uses the unclamped quotient, so 13500 of
    // 15000 is 0.9 and already Near.
    if (odometer >= limit)
        bar.tone = OdometerBar::Tone::Due;
    else if (raw >= 0.9)
        bar.tone = OdometerBar::Tone::Near;
    return bar;
}

TypedNumber<double> readCost(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {0.0, {}};
    const std::optional<double> value = parseAmount(text);
    // The finite check also catches NaN, which passes the test for negatives.
    if (!value || *value < 0 || !std::isfinite(*value))
        return {std::nullopt, QStringLiteral("Enter a valid cost, e.g. 1500 or 1 500,50")};
    return {value, {}};
}

TypedNumber<int> readOdometer(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {std::nullopt, {}};
    const std::optional<double> value = parseAmount(text);
    // The upper bound keeps the cast below within a 32-bit int; floor() rejects fractions such as
    // 12.5.
    if (!value || *value < 0 || *value > 2'000'000'000.0 || std::floor(*value) != *value)
        return {std::nullopt, QStringLiteral("Enter whole kilometres, e.g. 123456")};
    return {static_cast<int>(*value), {}};
}

} // namespace kestrel::maintenance_rules
