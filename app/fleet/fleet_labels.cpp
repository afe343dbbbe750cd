/*
 * Turns fleet values into display texts without keeping any state. Month names come from one
 * English table rather than the system locale, and only tripDateTime() depends on the local zone.
 * The vehicle and fuel lines collect the parts that are present in a list and join them, so a
 * missing part leaves no stray separator. Unknown codes get a plain fallback text, and
 * tripDateTime() and reportDate() return an unreadable date as given.
 */
#include "app/fleet/fleet_labels.h"

#include "app/core/clock.h"

#include <QTimeZone>

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrel::fleet_labels {

namespace {

const std::array<const char *, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Expects 1 to 12. An invalid QDate has month 0, and at() then throws std::out_of_range instead of
// reading outside the table.
QString monthName(int month)
{
    return QString::fromLatin1(kMonths.at(static_cast<std::size_t>(month - 1)));
}

std::optional<QDateTime> parseIso(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

// An empty text counts as missing, so a row with "" and a row with null give the same line.
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QString fixed(double value, int decimals)
{
    // Halves go away from zero, as the figures are shown elsewhere in the program.
    const double scale = std::pow(10.0, decimals);
    // Rounding comes before formatting: -0.25 with one decimal is scaled to -2.5, rounded to -3
    // and shown as -0.3.
    return QString::number(std::round(value * scale) / scale, 'f', decimals);
}

QString shortDate(const QDate &date)
{
    // The date must be valid, because monthName() has no name for month 0. The width and zero fill
    // apply to the day only.
    return QStringLiteral("%1 %2 %3").arg(date.day(), 2, 10, QLatin1Char('0')).arg(monthName(date.month())).arg(date.year());
}

QString dayMonthYear(const QDate &date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString tripDateTime(const QString &iso)
{
    const std::optional<QDateTime> parsed = parseIso(iso);
    if (!parsed)
        return iso;
    // A stamp without a zone is taken as local time already.
    const QDateTime local = parsed->timeSpec() == Qt::LocalTime
        ? QDateTime(parsed->date(), parsed->time(), Clock::localZone())
        : parsed->toTimeZone(Clock::localZone());
    // With a local zone two hours ahead of UTC, 2025-03-05T23:30:00Z becomes 6 Mar 2025 01:30, so
    // the day can change as well as the hour.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(local.date().day())
        .arg(monthName(local.date().month()))
        .arg(local.date().year())
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

QString reportDate(const QString &isoDate)
{
    // Only the first ten characters count, so 2025-03-05T23:30:00Z gives Mar 5, 2025 with no zone
    // conversion, unlike tripDateTime().
    const QDate date = QDate::fromString(isoDate.left(10), Qt::ISODate);
    if (!date.isValid())
        return isoDate;
    return QStringLiteral("%1 %2, %3").arg(monthName(date.month())).arg(date.day()).arg(date.year());
}

QString monthFuelText(double amount)
{
    return QStringLiteral("R") + fixed(amount, 0);
}

QString fuelTotalText(double amount)
{
    return QStringLiteral("Total: R") + QString::number(amount, 'f', 2);
}

QString fuelRowSubtitle(const std::optional<QString> &station, const std::optional<QString> &fuelType, double litres)
{
    QStringList parts;
    if (present(station))
        parts << *station;
    // Only the first letter changes, so diesel becomes Diesel and the rest keeps its stored case.
    if (present(fuelType))
        parts << fuelType->left(1).toUpper() + fuelType->mid(1);
    // Litres are added unconditionally, so the line is never empty: 40.25 alone gives 40.3 L.
    parts << fixed(litres, 1) + QStringLiteral(" L");
    return parts.join(QStringLiteral(" · "));
}

QString vehicleLine(const std::optional<QString> &make, const std::optional<QString> &model,
                    const std::optional<QString> &vehicleType)
{
    QStringList parts;
    if (present(make))
        parts << *make;
    if (present(model))
        parts << *model;
    // The dot belongs to the type's own part, so make A, model B and type van join to A B · van,
    // with no dot between make and model.
    if (present(vehicleType))
        parts << QStringLiteral("· ") + *vehicleType;
    return parts.join(QLatin1Char(' '));
}

QString alertLabel(const QString &type)
{
    if (type == u"license_expiry")
        return QStringLiteral("License expiry");
    if (type == u"insurance_expiry")
        return QStringLiteral("Insurance expiry");
    if (type == u"service_due")
        return QStringLiteral("Service due");
    if (type == u"service_odo")
        return QStringLiteral("Service ODO limit");
    if (type == u"maintenance_booking")
        return QStringLiteral("Maintenance booking");
    // An unknown type is shown as its raw code, so a new kind of alert still gets a label.
    return type;
}

QString alertActionText(const QString &type)
{
    if (type == u"license_expiry")
        return QStringLiteral("Update License");
    if (type == u"insurance_expiry")
        return QStringLiteral("Update Insurance");
    // Both service alerts lead to the same action, though alertLabel() names them apart.
    // alertActionIcon() groups the types the same way, so a new type needs a branch in both.
    if (type == u"service_due" || type == u"service_odo")
        return QStringLiteral("Book Service");
    if (type == u"maintenance_booking")
        return QStringLiteral("View Detail");
    return QStringLiteral("View");
}

QString alertActionIcon(const QString &type)
{
    if (type == u"license_expiry")
        return QStringLiteral("badge");
    if (type == u"insurance_expiry")
        return QStringLiteral("shield");
    if (type == u"service_due" || type == u"service_odo")
        return QStringLiteral("bookmark_add");
    if (type == u"maintenance_booking")
        return QStringLiteral("build");
    return QStringLiteral("open_in_new");
}

QString humanMaintType(const QString &type)
{
    if (type == u"service")
        return QStringLiteral("Full Service");
    if (type == u"oil_change")
        return QStringLiteral("Oil Change");
    if (type == u"tyre_change")
        return QStringLiteral("Tyre Change");
    if (type == u"brake_service")
        return QStringLiteral("Brake Service");
    // replace() works in place, hence the copy of the const argument. Any other code only loses
    // its underscores: wheel_alignment gives wheel alignment.
    return QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString alertTitle(const QString &vehicle, const QString &description)
{
    if (description.trimmed().isEmpty())
        return vehicle;
    return vehicle + QStringLiteral(" · ") + description;
}

QString alertDueLine(const QString &date, bool overdue, std::optional<int> odometer)
{
    QString line = (overdue ? QStringLiteral("OVERDUE — ") : QStringLiteral("Due: ")) + date;
    // An odometer of 0 is still printed, since only a missing value drops this part.
    if (odometer)
        line += QStringLiteral(" · %1 km").arg(*odometer);
    return line;
}

QString alertMaintenanceLine(const QString &maintenanceType, const QString &maintenanceDesc)
{
    if (maintenanceType.isEmpty())
        return {};
    QString line = humanMaintType(maintenanceType);
    if (!maintenanceDesc.isEmpty())
        line += QStringLiteral(" — ") + maintenanceDesc;
    return line;
}

QString tripTitle(const QString &startLocation, const QString &endLocation)
{
    if (startLocation.isEmpty() && endLocation.isEmpty())
        return QStringLiteral("Trip");
    if (endLocation.isEmpty())
        return startLocation;
    return startLocation + QStringLiteral(" → ") + endLocation;
}

QString tripOdometer(int start, std::optional<int> end)
{
    QString text = QString::number(start);
    // A start of 10500 without an end gives 10500 km; an end of 10620 makes it 10500 → 10620 km.
    if (end)
        text += QStringLiteral(" → ") + QString::number(*end);
    return text + QStringLiteral(" km");
}

QString reportVehicleSubtitle(const QString &make, const QString &model, const QString &vehicleType,
                              const QString &lastServiceDate)
{
    QStringList described;
    if (!make.isEmpty())
        described << make;
    if (!model.isEmpty())
        described << model;
    if (!vehicleType.isEmpty())
        described << QStringLiteral("· ") + vehicleType;
    // A missing date gives Last: No service date, and a text that reportDate() cannot parse is
    // shown as stored.
    const QString service = QStringLiteral("Last: ")
        + (lastServiceDate.isEmpty() ? QStringLiteral("No service date") : reportDate(lastServiceDate));
    const QString description = described.join(QLatin1Char(' '));
    return description.isEmpty() ? service : description + QStringLiteral(" • ") + service;
}

} // namespace kestrel::fleet_labels
