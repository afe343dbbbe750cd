#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

struct GeoPoint {
    double lat = 0;
    double lng = 0;
    friend bool operator==(const GeoPoint &, const GeoPoint &) = default;
};

// One employee on duty, as the live map shows them.
struct OnDutyMember {
    QString memberId;
    QString name;                   // "Unknown" without one
    std::optional<GeoPoint> position; // none: "No GPS location"
    QString registration;           // of the vehicle assigned to them; empty without one
    QString make;
    QString model;
    friend bool operator==(const OnDutyMember &, const OnDutyMember &) = default;
};

struct LiveMapData {
    QList<OnDutyMember> members; // in the order the backend gave them
    int driversWithVehicle = 0;  // drivers that have a vehicle, on duty or not
};

struct MapCamera {
    GeoPoint centre;
    int zoom = 5;
    friend bool operator==(const MapCamera &, const MapCamera &) = default;
};

namespace live_map {

inline constexpr int kFocusZoom = 14;
inline constexpr GeoPoint kCountryCentre{-30.5595, 22.9375};

// A stored coordinate: a number, or a text holding a decimal number. Null, other texts and
// anything that is not finite read as none.
std::optional<double> coordinate(const QJsonValue &value);
// Both coordinates readable and inside ±90 / ±180; else none, never a point at 0, 0.
std::optional<GeoPoint> positionOf(const QJsonObject &presenceRow);

// Presence rows ("*, team_members(full_name)") and vehicle rows (id, registration, make, model,
// assigned_driver_id, status) into what the screen shows; a later vehicle of a driver wins.
LiveMapData assemble(const QJsonArray &presence, const QJsonArray &vehicles);

// The first located member at zoom 11; else the own position, else the middle of the country, at 5.
MapCamera startCamera(const QList<OnDutyMember> &members, const std::optional<GeoPoint> &own);

// Under the marker: the registration, else the name.
QString markerLabel(const OnDutyMember &member);
// On the strip card: "<registration> • <make model>", or the registration alone; empty without one.
QString vehicleLine(const OnDutyMember &member);

} // namespace live_map

// The owner's on-duty employees and the company's vehicles, read at once. None without a company
// (nothing is sent); backend failures reach the caller.
class FleetPresenceService {
public:
    static QCoro::Task<std::optional<LiveMapData>> load();
    // How many loads sent their reads, over the process (tests check that a closed map asks nothing).
    static int readsSent();
};

} // namespace kestrel
