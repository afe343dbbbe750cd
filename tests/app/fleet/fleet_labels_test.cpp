// The dashboard's and the fleet screens' texts: figures, dates whatever the locale, the card's line
// and service bar, the alert lines and the trip and report lines.
#include "app/core/money_format.h"
#include "app/fleet/fleet_labels.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

namespace fl = fleet_labels;

TEST(FleetLabels, FiguresKeepTheirOwnFormsWhateverTheLocale)
{
    // German writes a decimal comma and groups with dots, so any text that followed the default
    // locale would differ from those expected here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(fl::monthFuelText(1234.56), "R1235");
    // Halves round up: 1234.5 becomes 1235, where rounding to the even neighbour would give 1234.
    EXPECT_EQ(fl::monthFuelText(1234.5), "R1235");
    EXPECT_EQ(fl::monthFuelText(0), "R0");
    EXPECT_EQ(fl::monthFuelText(1234567.4), "R1234567");
    EXPECT_EQ(fl::fuelTotalText(1234.5), "Total: R1234.50");
    EXPECT_EQ(fl::fuelTotalText(0), "Total: R0.00");
    // The money list groups thousands with a comma, while the fuel texts above leave the digits
    // ungrouped.
    EXPECT_EQ(MoneyFormat::list(1234.5), "R1,234.50");
    EXPECT_EQ(fl::shortDate(QDate(2031, 3, 5)), "05 Mar 2031");
    EXPECT_EQ(fl::shortDate(QDate(2030, 12, 25)), "25 Dec 2030");
    EXPECT_EQ(fl::dayMonthYear(QDate(2031, 3, 5)), "5/3/2031");
    EXPECT_EQ(fl::reportDate(QStringLiteral("2025-03-05")), "Mar 5, 2025");
    // Text that is no date comes back unchanged, so the row still shows something; tripDateTime()
    // does the same.
    EXPECT_EQ(fl::reportDate(QStringLiteral("soon")), "soon");
    EXPECT_EQ(fl::tripDateTime(QStringLiteral("2025-03-05T14:07:00")), "5 Mar 2025 14:07");
    EXPECT_EQ(fl::tripDateTime(QStringLiteral("not a time")), "not a time");
    // EXPECT does not leave the test on a failure, so this line is reached and German does not
    // stay the default.
    QLocale::setDefault(QLocale::c());
}

TEST(FleetLabels, FuelRowSubtitleLeavesOutWhatIsMissing)
{
    struct Case {
        std::optional<QString> station;
        std::optional<QString> fuelType;
        double litres;
        const char *expected;
    };
    // An empty string counts as missing, just like nullopt. Litres keep one decimal, with 55.25
    // rounding up to 55.3, and only the first letter of the fuel type is raised, so "lpg" becomes
    // "Lpg".
    const Case cases[] = {
        {std::nullopt, std::nullopt, 40, "40.0 L"},
        {QStringLiteral("Engen Rivonia"), QStringLiteral("diesel"), 55.25, "Engen Rivonia · Diesel · 55.3 L"},
        {QString(), QString(), 12.345, "12.3 L"},
        {std::nullopt, QStringLiteral("lpg"), 3, "Lpg · 3.0 L"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fl::fuelRowSubtitle(c.station, c.fuelType, c.litres), c.expected) << c.expected;
}

TEST(FleetLabels, VehicleLineJoinsThePartsPresent)
{
    EXPECT_EQ(fl::vehicleLine(QStringLiteral("Toyota"), std::nullopt, QStringLiteral("Bakkie")), "Toyota · Bakkie");
    // The last part brings its separator along even with nothing before it, while an empty last
    // part brings none, as the next check shows.
    EXPECT_EQ(fl::vehicleLine(std::nullopt, std::nullopt, QStringLiteral("Bakkie")), "· Bakkie");
    EXPECT_EQ(fl::vehicleLine(QString(), QStringLiteral("Hilux"), QString()), "Hilux");
    EXPECT_EQ(fl::vehicleLine(std::nullopt, std::nullopt, std::nullopt), "");
}

TEST(FleetLabels, AlertLines)
{
    EXPECT_EQ(fl::alertTitle(QStringLiteral("CA 1"), QStringLiteral("Toyota")) + " — " + fl::alertLabel("license_expiry"),
              "CA 1 · Toyota — License expiry");
    // A second part made only of spaces is dropped together with its separator.
    EXPECT_EQ(fl::alertTitle(QStringLiteral("CA 1"), QStringLiteral("  ")), "CA 1");
    // The flag picks the opening word and the odometer is added only when there is one. The due
    // text itself may be a date or a distance and is passed through as it is.
    EXPECT_EQ(fl::alertDueLine(QStringLiteral("2030-01-31"), true, 12000), "OVERDUE — 2030-01-31 · 12000 km");
    EXPECT_EQ(fl::alertDueLine(QStringLiteral("13500 / 15000 km"), false, 13500), "Due: 13500 / 15000 km · 13500 km");
    EXPECT_EQ(fl::alertDueLine(QStringLiteral("2031-01-02"), false, std::nullopt), "Due: 2031-01-02");
    EXPECT_EQ(fl::alertMaintenanceLine(QStringLiteral("oil_change"), QStringLiteral("Scheduled service")),
              "Oil Change — Scheduled service");
    EXPECT_EQ(fl::alertMaintenanceLine(QStringLiteral("brake_service"), QString()), "Brake Service");
    // A type without a wording of its own only has its underscores replaced and stays in lower
    // case.
    EXPECT_EQ(fl::alertMaintenanceLine(QStringLiteral("wheel_alignment"), QString()), "wheel alignment");
    // Without a type the whole line is empty, even when a description exists.
    EXPECT_EQ(fl::alertMaintenanceLine(QString(), QStringLiteral("ignored")), "");

    struct Case {
        const char *type;
        const char *label;
        const char *action;
    };
    // The last row is the fallback: an unlisted type shows its own name and the plain action
    // "View".
    const Case cases[] = {
        {"license_expiry", "License expiry", "Update License"},
        {"insurance_expiry", "Insurance expiry", "Update Insurance"},
        {"service_due", "Service due", "Book Service"},
        {"service_odo", "Service ODO limit", "Book Service"},
        {"maintenance_booking", "Maintenance booking", "View Detail"},
        {"recall", "recall", "View"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fl::alertLabel(QString::fromLatin1(c.type)), c.label);
        EXPECT_EQ(fl::alertActionText(QString::fromLatin1(c.type)), c.action);
    }
}

TEST(FleetLabels, TripAndReportLines)
{
    EXPECT_EQ(fl::tripTitle(QString(), QString()), "Trip");
    // A missing start keeps the arrow and its leading space, whereas a missing destination drops
    // the arrow and leaves the start alone.
    EXPECT_EQ(fl::tripTitle(QString(), QStringLiteral("Durban")), " → Durban");
    EXPECT_EQ(fl::tripTitle(QStringLiteral("Pretoria"), QStringLiteral("Durban")), "Pretoria → Durban");
    EXPECT_EQ(fl::tripTitle(QStringLiteral("Pretoria"), QString()), "Pretoria");
    EXPECT_EQ(fl::tripOdometer(950, 987), "950 → 987 km");
    // With no end reading only the start is shown, and 0 counts as a real reading.
    EXPECT_EQ(fl::tripOdometer(0, std::nullopt), "0 km");
    EXPECT_EQ(fl::reportVehicleSubtitle("Toyota", "Hilux", "bakkie", "2025-03-05"), "Toyota Hilux · bakkie • Last: Mar 5, 2025");
    // Empty vehicle parts vanish with their separators, but an empty date is spelled out, so the
    // line is never blank.
    EXPECT_EQ(fl::reportVehicleSubtitle("", "", "", ""), "Last: No service date");
}

} // namespace
} // namespace kestrel
