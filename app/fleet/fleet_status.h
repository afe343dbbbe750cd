#pragma once

#include "app/core/wire_table.h"

#include <QString>

namespace kestrel {

// Where a maintenance record stands. Scheduled, booking, in service and completed are the flow in
// order; cancelled leaves it. Pending is stored by older bookings and counts as a near booking.
enum class MaintenanceStatus { Scheduled, Booking, Pending, InService, Completed, Cancelled };

inline constexpr WireText<MaintenanceStatus> kMaintenanceStatusTexts[] = {
    {MaintenanceStatus::Scheduled, "scheduled", "scheduled"},
    {MaintenanceStatus::Booking, "booking", "booking"},
    {MaintenanceStatus::Pending, "pending", "pending"},
    {MaintenanceStatus::InService, "in_service", "in service"},
    {MaintenanceStatus::Completed, "completed", "completed"},
    {MaintenanceStatus::Cancelled, "cancelled", "cancelled"},
};

// The alerts of the fleet dashboard, with the label of their card's title.
enum class FleetAlertKind { LicenseExpiry, InsuranceExpiry, ServiceDue, ServiceOdo, MaintenanceBooking };

inline constexpr WireText<FleetAlertKind> kFleetAlertKindTexts[] = {
    {FleetAlertKind::LicenseExpiry, "license_expiry", "License expiry"},
    {FleetAlertKind::InsuranceExpiry, "insurance_expiry", "Insurance expiry"},
    {FleetAlertKind::ServiceDue, "service_due", "Service due"},
    {FleetAlertKind::ServiceOdo, "service_odo", "Service ODO limit"},
    {FleetAlertKind::MaintenanceBooking, "maintenance_booking", "Maintenance booking"},
};

class FleetStatus {
public:
    // Vehicle statuses the fleet compares with.
    static inline const QString kActive = QStringLiteral("active");
    static inline const QString kInService = QStringLiteral("in_service");
    // Trip status while a trip runs; any other value means it has ended.
    static inline const QString kTripInProgress = QStringLiteral("in_progress");

    static QString wire(MaintenanceStatus status)
    {
        return QLatin1String(wireRowOf(kMaintenanceStatusTexts, status).wire);
    }
    static QString wire(FleetAlertKind kind) { return QLatin1String(wireRowOf(kFleetAlertKindTexts, kind).wire); }
    static QString label(FleetAlertKind kind) { return QLatin1String(wireRowOf(kFleetAlertKindTexts, kind).label); }
};

} // namespace kestrel
