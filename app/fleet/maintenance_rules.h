#pragma once

#include "app/fleet/fleet_status.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrel::maintenance_rules {

// The maintenance types in the order the forms offer them: stored value and label.
struct MaintenanceType {
    const char *value;
    const char *label;
};
inline constexpr MaintenanceType kMaintenanceTypes[] = {
    {"service", "Full Service"},         {"oil_change", "Oil Change"}, {"tyre_change", "Tyre Change"},
    {"brake_service", "Brake Service"}, {"other", "Other"},
};

// The flow a record moves through, in order; cancelled and anything else stand outside it.
inline constexpr MaintenanceStatus kFlow[] = {MaintenanceStatus::Scheduled, MaintenanceStatus::Booking,
                                              MaintenanceStatus::InService, MaintenanceStatus::Completed};

// 0..3 for the flow's steps, none outside it.
std::optional<int> flowStep(const QString &status);
// Every later step of the flow; none for completed and for statuses outside the flow.
QList<MaintenanceStatus> nextSteps(const QString &status);
// Completed and cancelled are history; the flow's open steps and any status the tab does not know
// ("pending", bookings written elsewhere) stay in view as active.
bool isHistory(const QString &status);

// "in_service" reads "in service": every "_" a blank, case kept.
QString words(const QString &code);
// "R1500": whole rand, halves away from zero, no grouping.
QString wholeRand(double amount);
// The cost field of the edit form: whole rand without the "R", empty for no cost.
QString costFieldText(double cost);

// The service overview's odometer bar: full at the limit, warning from 0.9 on.
struct OdometerBar {
    enum class Tone { Fine, Near, Due };
    double ratio = 0; // 0..1; 0 for a limit of 0
    Tone tone = Tone::Fine;
};
OdometerBar odometerBar(int odometer, int limit);

// A typed number read by the app's amount parser: the value, or the message to show under the field.
template<typename T>
struct TypedNumber {
    std::optional<T> value;
    QString error;
};
// Empty is R0; anything else must be an amount of at least 0.
TypedNumber<double> readCost(const QString &text);
// Empty is no reading; anything else must be whole, not negative kilometres.
TypedNumber<int> readOdometer(const QString &text);

} // namespace kestrel::maintenance_rules
