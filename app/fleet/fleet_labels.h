#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrel::fleet_labels {

// The dashboard's texts, the same on every machine whatever its locale.

// The value with the given decimals, halves away from zero: 55.25 gives "55.3".
QString fixed(double value, int decimals);
// "05 Mar 2031": the day with two digits and the English month abbreviation.
QString shortDate(const QDate &date);
// "5/3/2031": day, month and year without leading zeros.
QString dayMonthYear(const QDate &date);
// "5 Mar 2025 14:07" in local time; a text that is no timestamp comes back as given.
QString tripDateTime(const QString &iso);
// "Mar 5, 2025"; a text that is no date comes back as given.
QString reportDate(const QString &isoDate);

// The month's fuel tile: "R1235", whole rand, no grouping.
QString monthFuelText(double amount);
// "Total: R1234.50": two decimals, no grouping.
QString fuelTotalText(double amount);
// The fuel row's subtitle: station, fuel type with a capital, litres with one decimal.
QString fuelRowSubtitle(const std::optional<QString> &station, const std::optional<QString> &fuelType, double litres);

// The card's grey line: make, model and "· type", those present, joined by blanks.
QString vehicleLine(const std::optional<QString> &make, const std::optional<QString> &model,
                    const std::optional<QString> &vehicleType);

// Alerts.
QString alertLabel(const QString &type);
QString alertActionText(const QString &type);
QString alertActionIcon(const QString &type);
QString humanMaintType(const QString &type);
// "CA 1 · Toyota": the registration, with the description when not blank.
QString alertTitle(const QString &vehicle, const QString &description);
// "OVERDUE — 2030-01-31 · 12000 km" or "Due: …".
QString alertDueLine(const QString &date, bool overdue, std::optional<int> odometer);
// "Oil Change — Scheduled service"; empty without a maintenance type.
QString alertMaintenanceLine(const QString &maintenanceType, const QString &maintenanceDesc);

// Trips.
QString tripTitle(const QString &startLocation, const QString &endLocation);
QString tripOdometer(int start, std::optional<int> end);

// Report: "Toyota Hilux · bakkie • Last: Mar 5, 2025".
QString reportVehicleSubtitle(const QString &make, const QString &model, const QString &vehicleType,
                              const QString &lastServiceDate);

} // namespace kestrel::fleet_labels
