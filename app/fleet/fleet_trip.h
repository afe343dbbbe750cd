#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// A trip recorded in Companion mode, a row of `fleet_trips`; read only by the owner side.
struct FleetTrip {
    QString id;
    QString companyId;
    QString vehicleId;
    std::optional<QString> driverId;
    std::optional<QString> driverName;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<int> startOdometer;
    std::optional<int> endOdometer;
    std::optional<double> distanceKm;
    std::optional<QString> startLocation;
    std::optional<QString> endLocation;
    std::optional<double> startLat;
    std::optional<double> startLng;
    std::optional<double> endLat;
    std::optional<double> endLng;
    std::optional<QString> purpose;
    std::optional<double> fuelUsedLitres;
    std::optional<QString> notes;
    QString status = QStringLiteral("in_progress");
    QDateTime createdAt;
    std::optional<QString> vehicleRegistration; // from the embedded vehicles(registration)

    bool isActive() const;

    static FleetTrip fromRow(const QJsonObject &row);

    friend bool operator==(const FleetTrip &, const FleetTrip &) = default;
};

} // namespace kestrel
