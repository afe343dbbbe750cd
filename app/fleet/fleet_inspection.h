#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kestrel {

// A vehicle check made by a driver in Companion mode, a row of `fleet_inspections`. The checklist
// keeps what was stored, so an unanswered item stays apart from a passed one (it is "Not recorded",
// never a pass).
struct FleetInspection {
    static constexpr int kChecklistSize = 12;

    QString id;
    QString companyId;
    QString vehicleId;
    std::optional<QString> driverId;
    QString inspectionType = QStringLiteral("pre_trip");
    QDateTime inspectedAt;
    std::optional<int> odometer;
    // In the order of checklistColumns().
    std::array<std::optional<bool>, kChecklistSize> checklist;
    std::optional<bool> overallPassStored;
    std::optional<QString> defects;
    std::optional<QString> notes;
    std::optional<QString> signatureBase64; // PNG
    QDateTime createdAt;

    // tyres_ok, brakes_ok, lights_ok, oil_level_ok, coolant_ok, windscreen_ok, mirrors_ok, horn_ok,
    // seatbelts_ok, fire_extinguisher_ok, first_aid_ok, triangle_ok.
    static const QStringList &checklistColumns();

    // Items stored as false.
    int failCount() const;

    static FleetInspection fromRow(const QJsonObject &row);

    friend bool operator==(const FleetInspection &, const FleetInspection &) = default;
};

} // namespace kestrel
