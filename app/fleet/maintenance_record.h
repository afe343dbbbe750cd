#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// Work on a vehicle, planned or done: a row of `fleet_maintenance`.
struct MaintenanceRecord {
    std::optional<QString> vehicleRegistration; // from the embedded vehicles(registration)
    QString id;
    QString companyId;
    QString vehicleId;
    QString maintenanceType = QStringLiteral("service");
    QString description;
    std::optional<QDateTime> scheduledDate;
    std::optional<QDateTime> completedDate;
    std::optional<int> odometerAtService;
    double cost = 0; // rand
    std::optional<QString> vendor;
    std::optional<QString> invoiceRef;
    QString status = QStringLiteral("scheduled");
    std::optional<QString> notes;
    QDateTime createdAt;

    // Scheduled before now and neither completed nor cancelled; today's is overdue from midnight.
    bool isOverdue() const;

    static MaintenanceRecord fromRow(const QJsonObject &row);

    friend bool operator==(const MaintenanceRecord &, const MaintenanceRecord &) = default;
};

} // namespace kestrel
