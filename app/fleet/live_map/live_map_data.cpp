/*
 * Turns presence and vehicle rows from the backend into the members, positions and labels the live
 * map shows. FleetPresenceService::load resolves the company, starts both queries side by side and
 * hands their rows to assemble, which joins them on the driver's id. The helpers in live_map keep
 * no state; the one thing shared between calls is the count of loads. Missing or unreadable fields
 * turn into empty texts or absent positions rather than failures.
 */
#include "app/fleet/live_map/live_map_data.h"

#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace kestrel {

namespace live_map {

namespace {

// Ids may arrive as text or as numbers, so both become text and can match as hash keys: 42 and
// "42" both give "42". Fifteen significant digits keep whole numbers of up to 15 digits free of an
// exponent; null, booleans and objects give an empty text.
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return {};
}

} // namespace

std::optional<double> coordinate(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // The C locale reads a decimal point whatever the user's regional settings, so "-26.2"
        // also parses where decimals are written with a comma.
        number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<GeoPoint> positionOf(const QJsonObject &presenceRow)
{
    const std::optional<double> lat = coordinate(presenceRow.value(QStringLiteral("lat")));
    const std::optional<double> lng = coordinate(presenceRow.value(QStringLiteral("lng")));
    // The limits themselves are allowed: latitude 90 passes, 90.1 gives none. NaN would slip
    // through these comparisons, which is why coordinate() rejects it first.
    if (!lat || !lng || std::abs(*lat) > 90.0 || std::abs(*lng) > 180.0)
        return std::nullopt;
    return GeoPoint{*lat, *lng};
}

LiveMapData assemble(const QJsonArray &presence, const QJsonArray &vehicles)
{
    QHash<QString, QJsonObject> vehicleByDriver;
    for (const QJsonValue &value : vehicles) {
        const QJsonObject vehicle = value.toObject();
        const QString driver = textOf(vehicle.value(QStringLiteral("assigned_driver_id")));
        // Vehicles without a driver are left out, so a presence row with no member id cannot pick
        // one up through an empty key.
        if (!driver.isEmpty())
            vehicleByDriver.insert(driver, vehicle);
    }
    LiveMapData data;
    // Counts drivers rather than vehicles: assigned ids 7, 7 and 9 give 2, the later vehicle of 7
    // having replaced the earlier.
    data.driversWithVehicle = int(vehicleByDriver.size());
    for (const QJsonValue &value : presence) {
        const QJsonObject row = value.toObject();
        OnDutyMember member;
        member.memberId = textOf(row.value(QStringLiteral("member_id")));
        const QString name = textOf(row.value(QStringLiteral("team_members")).toObject().value(QStringLiteral("full_name")));
        member.name = name.isEmpty() ? QStringLiteral("Unknown") : name;
        member.position = positionOf(row);
        // Without a vehicle this is an empty object, and the three texts below read as empty.
        const QJsonObject vehicle = vehicleByDriver.value(member.memberId);
        member.registration = textOf(vehicle.value(QStringLiteral("registration")));
        member.make = textOf(vehicle.value(QStringLiteral("make")));
        member.model = textOf(vehicle.value(QStringLiteral("model")));
        data.members.append(member);
    }
    return data;
}

MapCamera startCamera(const QList<OnDutyMember> &members, const std::optional<GeoPoint> &own)
{
    for (const OnDutyMember &member : members) {
        if (member.position)
            return {*member.position, 11};
    }
    return {own.value_or(kCountryCentre), 5};
}

QString markerLabel(const OnDutyMember &member)
{
    return member.registration.isEmpty() ? member.name : member.registration;
}

QString vehicleLine(const OnDutyMember &member)
{
    if (member.registration.isEmpty())
        return {};
    QStringList parts;
    for (const QString &part : {member.make, member.model}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? member.registration : member.registration + QStringLiteral(" \u2022 ") + parts.join(QLatin1Char(' '));
}

} // namespace live_map

namespace {
int s_readsSent = 0;
}

int FleetPresenceService::readsSent()
{
    return s_readsSent;
}

QCoro::Task<std::optional<LiveMapData>> FleetPresenceService::load()
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return std::nullopt;
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // Counted after the company check, once for the pair of reads.
    ++s_readsSent;
    // Both reads run at once; each is awaited, so neither outlives this call.
    QCoro::Task<supabase::PostgrestResponse> presenceRead = client->from(QStringLiteral("companion_presence"))
                                                                .select(QStringLiteral("*, team_members(full_name)"))
                                                                .eq(QStringLiteral("company_id"), *companyId)
                                                                .eq(QStringLiteral("is_clocked_in"), true)
                                                                .execute();
    QCoro::Task<supabase::PostgrestResponse> vehiclesRead =
        client->from(QStringLiteral("vehicles"))
            .select(QStringLiteral("id, registration, make, model, assigned_driver_id, status"))
            .eq(QStringLiteral("company_id"), *companyId)
            .execute();
    // Holds the first failure until the second read has ended, since rethrowing at once would skip
    // that await. If both fail, the caller gets the presence read's exception.
    std::exception_ptr failure;
    QJsonArray presence;
    QJsonArray vehicles;
    try {
        presence = (co_await std::move(presenceRead)).rows();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        vehicles = (co_await std::move(vehiclesRead)).rows();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return live_map::assemble(presence, vehicles);
}

} // namespace kestrel
