#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// A vehicle of the company's fleet, a row of `vehicles` with its assigned driver's name embedded.
struct Vehicle {
    QString id;
    QString companyId;
    QString registration;
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> vehicleType;
    int odometer = 0; // km
    std::optional<QDateTime> lastServiceDate;
    std::optional<QJsonObject> metadata; // only when the stored value is an object
    std::optional<QString> assignedDriverId;
    std::optional<QString> assignedDriverName; // from the embedded team_members(full_name)
    QString status = QStringLiteral("active");
    std::optional<QDateTime> licenseExpiry;
    std::optional<QDateTime> insuranceExpiry;
    std::optional<QDateTime> nextServiceDue;
    std::optional<QString> vin;
    std::optional<QString> color;
    std::optional<int> year;
    std::optional<QString> fuelType;
    std::optional<double> tankCapacityLitres;
    std::optional<int> serviceOdoLimit; // odometer reading at which the next service falls due
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;

    // A date within 30 days of now (or past), or the odometer at the service limit.
    bool hasAlert() const;
    // Registration, make and model (those not empty) joined by " — ".
    QString displayName() const;

    // Throws JsonTypeError for a missing id, company_id, registration or created_at, or a value of
    // the wrong kind.
    static Vehicle fromRow(const QJsonObject &row);
    // The writable columns: company_id, registration, odometer and status always, the rest only when
    // set, so writing it over a row never clears a column.
    QJsonObject toRow() const;

    friend bool operator==(const Vehicle &, const Vehicle &) = default;
};

} // namespace kestrel
