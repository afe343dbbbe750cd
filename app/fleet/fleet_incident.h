/*
 * Holds one incident as typed values that fromRow() fills; the optional fields keep a missing
 * value apart from an empty text or a zero.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

// An accident or other event with a vehicle, a row of `fleet_incidents`; shown, never written.
struct FleetIncident {
    // One text for each array element, in row order; empty when the row has no photo array.
    QStringList photos;
    QString id;
    QString companyId;
    QString vehicleId;
    std::optional<QString> driverId;
    QString incidentType = QStringLiteral("accident");
    QDateTime occurredAt;
    std::optional<QString> location;
    std::optional<double> lat;
    std::optional<double> lng;
    std::optional<QString> description;
    std::optional<QString> damageDescription;
    std::optional<double> estimatedCost; // rand
    std::optional<double> actualCost;    // rand
    std::optional<QString> insuranceClaimRef;
    std::optional<QString> policeCaseNumber;
    std::optional<QString> status;
    std::optional<QString> notes;
    QDateTime createdAt;

    static FleetIncident fromRow(const QJsonObject &row);

    // Compares field by field, photos included, so the same photos in another order make two
    // incidents unequal.
    friend bool operator==(const FleetIncident &, const FleetIncident &) = default;
};

} // namespace kestrel
