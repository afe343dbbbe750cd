#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// A fuel fill recorded in Companion mode, a row of `fleet_fuel_logs`.
struct FuelLog {
    std::optional<QString> vehicleRegistration; // from the embedded vehicles(registration)
    QString id;
    QString companyId;
    QString vehicleId;
    std::optional<QString> driverId;
    QDateTime filledAt;
    double litres = 0;
    std::optional<double> costPerLitre;
    std::optional<double> totalCost; // rand
    std::optional<int> odometerAtFill;
    std::optional<QString> fuelType;
    std::optional<QString> stationName;
    std::optional<QString> receiptUrl;
    std::optional<QString> notes;
    QDateTime createdAt;

    // Throws JsonTypeError also for a missing litres.
    static FuelLog fromRow(const QJsonObject &row);

    friend bool operator==(const FuelLog &, const FuelLog &) = default;
};

} // namespace kestrel
