/*
 * Turns each fleet operation into a Supabase request and its answer into typed records, keeping no
 * state between calls. Company-wide lists go through CompanyTable, and the histories of one
 * vehicle through vehicleRows. Edits and deletes by id go through OwnRows, whose returned rows
 * tell whether anything matched. Maintenance changes that must also move the vehicle's columns are
 * sent as one server procedure call through callMaintenance. The dashboard summary reads the
 * vehicles first and then adds bookings, trips and fuel in separately guarded steps.
 */
#include "app/fleet/fleet_service.h"

#include "app/back_office/own_rows.h"
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/company_table.h"
#include "app/core/json_field_reader.h"
#include "app/core/json_rows.h"
#include "app/core/supabase_service.h"
#include "app/fleet/fleet_reading.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QJsonArray>
#include <QStringList>

namespace kestrel {

namespace {

// heldBy also searches the database's error text for four of these table names, so they must stay
// exactly as the database spells them.
const QString kVehicles = QStringLiteral("vehicles");
const QString kTrips = QStringLiteral("fleet_trips");
const QString kFuelLogs = QStringLiteral("fleet_fuel_logs");
const QString kMaintenance = QStringLiteral("fleet_maintenance");
const QString kInspections = QStringLiteral("fleet_inspections");
const QString kIncidents = QStringLiteral("fleet_incidents");
const QString kCompanyId = QStringLiteral("company_id");
const QString kVehicleId = QStringLiteral("vehicle_id");

const QString kVehicleNotFound = QStringLiteral("Vehicle not found");
const QString kMaintenanceNotFound = QStringLiteral("Maintenance record not found");

// One vehicle's newest rows of a history table.
QCoro::Task<QJsonArray> vehicleRows(QString table, QString columns, QString vehicleId, QString orderColumn)
{
    // The parameters are taken by value because the coroutine suspends here and may outlive the
    // caller's temporaries.
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return QJsonArray();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // Both filters apply together, so a vehicle id from another company gives an empty list. The
    // first false asks for descending order, which makes the limit keep the newest rows and cut
    // the oldest.
    const supabase::PostgrestResponse response = co_await client->from(table)
                                                     .select(columns)
                                                     .eq(kCompanyId, *companyId)
                                                     .eq(kVehicleId, vehicleId)
                                                     .order(orderColumn, false, false)
                                                     .limit(FleetService::kPerVehicleLimit)
                                                     .execute();
    co_return response.rows();
}

// Shared by update, patchVehicle and assignDriver. An update that matches no row is not an error
// to the backend, so the empty answer is turned into one here.
QCoro::Task<> updateVehicle(QString vehicleId, QJsonObject values)
{
    const QJsonArray changed = co_await OwnRows::update(kVehicles, vehicleId, values);
    if (changed.isEmpty())
        throw AppException(kVehicleNotFound);
}

// Same check as updateVehicle, for the two maintenance edits that write the row directly.
QCoro::Task<> updateMaintenanceRow(QString recordId, QJsonObject values)
{
    const QJsonArray changed = co_await OwnRows::update(kMaintenance, recordId, values);
    if (changed.isEmpty())
        throw AppException(kMaintenanceNotFound);
}

// Gives a day as text, such as "2024-03-05", and a missing one as an explicit JSON null. In an
// update the null clears the column, whereas leaving the key out would keep the old value.
QJsonValue dayOrNull(const std::optional<QDate> &day)
{
    return day ? QJsonValue(day->toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

// Which history still names the vehicle, from the refused delete's message.
QString heldBy(const supabase::SupabaseException &error)
{
    // PostgreSQL puts table names in double quotes, and either part of the error may carry the one
    // needed, so both are searched together.
    const QString text = error.message() + QLatin1Char(' ') + error.details();
    const std::pair<QString, const char *> tables[] = {
        {kTrips, "trips"}, {kFuelLogs, "fuel logs"}, {kInspections, "inspections"}, {kIncidents, "incidents"}};
    for (const auto &[table, words] : tables) {
        // The quotes are part of the search: "fleet_trips" matches as a whole name, but a
        // constraint called "fleet_trips_vehicle_id_fkey" does not. The first table found decides
        // the wording.
        if (text.contains(QLatin1Char('"') + table + QLatin1Char('"')))
            return QLatin1String(words);
    }
    // With no known table in the text, the message names all four candidates rather than blaming
    // one.
    return QStringLiteral("trips, fuel logs, inspections or incidents");
}

} // namespace

QCoro::Task<QList<Vehicle>> FleetService::getAll()
{
    // The shape adds only the columns and the order; the table is named in the companyRows call.
    // The embedded team_members part brings the driver's name along in the same request.
    const CompanyTable::Shape byRegistration = [](supabase::PostgrestFilterBuilder &query) {
        query.select(QStringLiteral("*, team_members(full_name)")).order(QStringLiteral("registration"), false, false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kVehicles, byRegistration);
    co_return JsonRows::records<Vehicle>(rows);
}

QCoro::Task<QList<FleetTrip>> FleetService::getTrips(QString vehicleId)
{
    // The embedded vehicles(registration) lets each trip carry its vehicle's registration without
    // a second read.
    const QJsonArray rows =
        co_await vehicleRows(kTrips, QStringLiteral("*, vehicles(registration)"), vehicleId, QStringLiteral("started_at"));
    co_return JsonRows::records<FleetTrip>(rows);
}

QCoro::Task<QList<FuelLog>> FleetService::getFuelLogs(QString vehicleId)
{
    const QJsonArray rows =
        co_await vehicleRows(kFuelLogs, QStringLiteral("*, vehicles(registration)"), vehicleId, QStringLiteral("filled_at"));
    co_return JsonRows::records<FuelLog>(rows);
}

QCoro::Task<QList<MaintenanceRecord>> FleetService::getMaintenance(QString vehicleId)
{
    // created_at decides which 50 records are kept, not the scheduled date, so a record entered
    // long ago can drop out even when its booking is still ahead.
    const QJsonArray rows = co_await vehicleRows(kMaintenance, QStringLiteral("*, vehicles(registration)"), vehicleId,
                                                 QStringLiteral("created_at"));
    co_return JsonRows::records<MaintenanceRecord>(rows);
}

QCoro::Task<QList<FleetInspection>> FleetService::getInspections(QString vehicleId)
{
    // Inspections, like incidents below, are read without the embedded registration.
    const QJsonArray rows = co_await vehicleRows(kInspections, QStringLiteral("*"), vehicleId, QStringLiteral("inspected_at"));
    co_return JsonRows::records<FleetInspection>(rows);
}

QCoro::Task<QList<FleetIncident>> FleetService::getIncidents(QString vehicleId)
{
    const QJsonArray rows = co_await vehicleRows(kIncidents, QStringLiteral("*"), vehicleId, QStringLiteral("occurred_at"));
    co_return JsonRows::records<FleetIncident>(rows);
}

QCoro::Task<double> FleetService::getFuelTotal()
{
    // The home dashboard must load even when this read fails.
    try {
        // Only the cost column is fetched, since the sum needs nothing else from what may be a
        // long history.
        const CompanyTable::Shape costsOnly = [](supabase::PostgrestFilterBuilder &query) {
            query.select(QStringLiteral("total_cost"));
        };
        const QJsonArray rows = co_await CompanyTable::companyRows(kFuelLogs, costsOnly);
        co_return FleetSummaryRules::costSum(rows);
    } catch (...) {
        // The caller cannot tell this 0 from that of a company without fills.
        co_return 0.0;
    }
}

QCoro::Task<Vehicle> FleetService::add(VehicleDraft draft)
{
    // An insert needs a company to belong to, so one is created here if the owner has none yet;
    // the reads use getCompanyId and create nothing.
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));
    QJsonObject row;
    // Leaves the key out for a missing or empty text, so the column falls to its database default
    // instead of storing "". A plain QString such as fuelType converts to a filled optional and
    // gets the same test.
    const auto putText = [&row](const char *key, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            row.insert(QLatin1String(key), *value);
    };
    row.insert(kCompanyId, *companyId);
    row.insert(QStringLiteral("registration"), draft.registration);
    putText("make", draft.make);
    putText("model", draft.model);
    putText("vehicle_type", draft.vehicleType);
    // The odometer is written even when it is 0, unlike the optional numbers below, which are left
    // out when missing.
    row.insert(QStringLiteral("odometer"), draft.odometer);
    putText("vin", draft.vin);
    putText("color", draft.color);
    if (draft.year)
        row.insert(QStringLiteral("year"), *draft.year);
    putText("fuel_type", draft.fuelType);
    if (draft.tankCapacityLitres)
        row.insert(QStringLiteral("tank_capacity_litres"), *draft.tankCapacityLitres);
    if (draft.serviceOdoLimit)
        row.insert(QStringLiteral("service_odo_limit"), *draft.serviceOdoLimit);

    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // select().single() asks for the stored row back as one object, so the returned vehicle holds
    // the values the database filled in. No driver is embedded here, unlike in getAll.
    const supabase::PostgrestResponse response = co_await client->from(kVehicles).insert(row).select().single().execute();
    co_return Vehicle::fromRow(response.object());
}

QCoro::Task<> FleetService::update(Vehicle vehicle)
{
    // Every column in toRow is written from this copy, so a change saved elsewhere since it was
    // read is overwritten. Use patchVehicle to touch single columns.
    co_await updateVehicle(vehicle.id, vehicle.toRow());
}

QCoro::Task<> FleetService::patchVehicle(QString vehicleId, QJsonObject values)
{
    co_await updateVehicle(vehicleId, values);
}

QCoro::Task<> FleetService::assignDriver(QString vehicleId, std::optional<QString> memberId)
{
    // The key is present even without a member, because the null is what removes the driver.
    const QJsonObject values{{QStringLiteral("assigned_driver_id"), JsonRows::textOrNull(memberId)}};
    co_await updateVehicle(vehicleId, values);
}

QCoro::Task<> FleetService::delete_(QString vehicleId)
{
    // Both results are declared outside the try so that they can be judged after it.
    QJsonArray removed;
    QString refusal;
    try {
        removed = co_await OwnRows::remove(kVehicles, vehicleId);
    } catch (const supabase::PostgrestException &error) {
        // The history tables hold their vehicle: the database refuses rather than wipe them.
        if (error.code() != QLatin1String("23503"))
            throw;
        // 23503 is PostgreSQL's code for a foreign key violation; other codes have been passed on
        // unchanged by now. With trips on record the text reads "This vehicle has recorded trips
        // and cannot be deleted".
        refusal = QStringLiteral("This vehicle has recorded %1 and cannot be deleted").arg(heldBy(error));
    }
    // This must come before the empty check: a refused delete leaves removed empty too and would
    // otherwise be reported as "Vehicle not found".
    if (!refusal.isEmpty())
        throw AppException(refusal);
    if (removed.isEmpty())
        throw AppException(kVehicleNotFound);
}

QCoro::Task<MaintenanceRecord> FleetService::addMaintenance(MaintenanceDraft draft)
{
    // This insert sends the record alone; addMaintenanceRecord is the one that can set the
    // vehicle's next due date as well.
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));
    QJsonObject row;
    row.insert(kCompanyId, *companyId);
    row.insert(kVehicleId, draft.vehicleId);
    row.insert(QStringLiteral("maintenance_type"), draft.maintenanceType);
    row.insert(QStringLiteral("description"), draft.description);
    if (draft.scheduledDate)
        row.insert(QStringLiteral("scheduled_date"), draft.scheduledDate->toString(Qt::ISODate));
    if (draft.odometerAtService)
        row.insert(QStringLiteral("odometer_at_service"), *draft.odometerAtService);
    row.insert(QStringLiteral("cost"), draft.cost);
    // Only a missing text is left out here. An empty one is stored as "", which differs from
    // putText in add.
    if (draft.vendor)
        row.insert(QStringLiteral("vendor"), *draft.vendor);
    if (draft.invoiceRef)
        row.insert(QStringLiteral("invoice_ref"), *draft.invoiceRef);
    row.insert(QStringLiteral("status"), draft.status);
    if (draft.notes)
        row.insert(QStringLiteral("notes"), *draft.notes);

    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response =
        co_await client->from(kMaintenance).insert(row).select().single().execute();
    co_return MaintenanceRecord::fromRow(response.object());
}

QCoro::Task<> FleetService::updateMaintenance(MaintenanceChanges changes)
{
    // Every key is sent each time, with null for a none, so the caller must fill in the values it
    // wants to keep: leaving vendor unset erases the stored vendor.
    QJsonObject values;
    values.insert(QStringLiteral("maintenance_type"), changes.maintenanceType);
    values.insert(QStringLiteral("description"), changes.description);
    values.insert(QStringLiteral("cost"), changes.cost);
    values.insert(QStringLiteral("vendor"), JsonRows::textOrNull(changes.vendor));
    values.insert(QStringLiteral("invoice_ref"), JsonRows::textOrNull(changes.invoiceRef));
    values.insert(QStringLiteral("notes"), JsonRows::textOrNull(changes.notes));
    values.insert(QStringLiteral("scheduled_date"), dayOrNull(changes.scheduledDate));
    values.insert(QStringLiteral("completed_date"), dayOrNull(changes.completedDate));
    values.insert(QStringLiteral("odometer_at_service"),
                  changes.odometerAtService ? QJsonValue(*changes.odometerAtService) : QJsonValue(QJsonValue::Null));
    co_await updateMaintenanceRow(changes.id, values);
}

QCoro::Task<> FleetService::updateMaintenanceStatus(QString recordId, QString status, std::optional<QDate> completedDate)
{
    QJsonObject values{{QStringLiteral("status"), status}};
    // Without a date the key is left out, so a completed date already stored stays.
    // updateMaintenance would clear it.
    if (completedDate)
        values.insert(QStringLiteral("completed_date"), completedDate->toString(Qt::ISODate));
    co_await updateMaintenanceRow(recordId, values);
}

QCoro::Task<> FleetService::deleteMaintenance(QString recordId)
{
    // As with updates, a delete that matches nothing succeeds with no rows, so the empty answer is
    // what reveals a wrong id.
    const QJsonArray removed = co_await OwnRows::remove(kMaintenance, recordId);
    if (removed.isEmpty())
        throw AppException(kMaintenanceNotFound);
}

namespace {

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return JsonRows::textOrNull(text);
}

// Tests whether a number is present, not whether it is zero: an odometer of 0 is sent as 0, and
// only a none becomes null.
QJsonValue numberOrNull(const std::optional<int> &number)
{
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

// Runs one server procedure and hands back its raw JSON, because the answer may be a single object
// or an array. Both the record and the vehicle are changed within this one request, so there is no
// half-done state to undo on this side.
QCoro::Task<QJsonValue> callMaintenance(QString procedure, supabase::RpcParams params)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->rpc(procedure, params).execute();
    co_return response.data;
}

} // namespace

QCoro::Task<MaintenanceRecord> FleetService::addMaintenanceRecord(MaintenanceDraft draft, bool updateNextDue)
{
    // The id itself is not sent; the call only makes sure that a company exists before the
    // procedure runs.
    if (!(co_await SupabaseService::getOrCreateCompanyId()))
        throw AppException(QStringLiteral("Not signed in"));
    // PostgREST matches arguments by name, so these keys must equal the procedure's parameter
    // names. Missing values go as null, and the draft's status is not passed on.
    const supabase::RpcParams params{
        {QStringLiteral("p_vehicle_id"), draft.vehicleId},
        {QStringLiteral("p_maintenance_type"), draft.maintenanceType},
        {QStringLiteral("p_description"), draft.description},
        {QStringLiteral("p_scheduled_date"), dayOrNull(draft.scheduledDate)},
        {QStringLiteral("p_odometer_at_service"), numberOrNull(draft.odometerAtService)},
        {QStringLiteral("p_cost"), draft.cost},
        {QStringLiteral("p_vendor"), textOrNull(draft.vendor)},
        {QStringLiteral("p_invoice_ref"), textOrNull(draft.invoiceRef)},
        {QStringLiteral("p_notes"), textOrNull(draft.notes)},
        {QStringLiteral("p_update_next_due"), updateNextDue},
    };
    const QJsonValue row = co_await callMaintenance(QStringLiteral("add_maintenance_record"), params);
    // Accepts both shapes of answer: [{...}] gives its first element and {...} is used as it is.
    co_return MaintenanceRecord::fromRow(row.isArray() ? row.toArray().first().toObject() : row.toObject());
}

QCoro::Task<> FleetService::editMaintenanceRecord(MaintenanceChanges changes, bool updateNextDue)
{
    // As in updateMaintenance, a none travels as null. Status has no parameter here; it moves
    // through advanceMaintenance and cancelMaintenance.
    const supabase::RpcParams params{
        {QStringLiteral("p_id"), changes.id},
        {QStringLiteral("p_maintenance_type"), changes.maintenanceType},
        {QStringLiteral("p_description"), changes.description},
        {QStringLiteral("p_scheduled_date"), dayOrNull(changes.scheduledDate)},
        {QStringLiteral("p_completed_date"), dayOrNull(changes.completedDate)},
        {QStringLiteral("p_odometer_at_service"), numberOrNull(changes.odometerAtService)},
        {QStringLiteral("p_cost"), changes.cost},
        {QStringLiteral("p_vendor"), textOrNull(changes.vendor)},
        {QStringLiteral("p_invoice_ref"), textOrNull(changes.invoiceRef)},
        {QStringLiteral("p_notes"), textOrNull(changes.notes)},
        {QStringLiteral("p_update_next_due"), updateNextDue},
    };
    co_await callMaintenance(QStringLiteral("edit_maintenance_record"), params);
}

QCoro::Task<> FleetService::advanceMaintenance(QString recordId, MaintenanceStatus status, QDate today)
{
    // The enum is turned into its stored text by wire, and the day comes from the caller instead
    // of the server's clock, so a completion near midnight gets the date the caller means.
    const supabase::RpcParams params{
        {QStringLiteral("p_id"), recordId},
        {QStringLiteral("p_status"), FleetStatus::wire(status)},
        {QStringLiteral("p_today"), today.toString(Qt::ISODate)},
    };
    co_await callMaintenance(QStringLiteral("advance_maintenance_record"), params);
}

QCoro::Task<> FleetService::cancelMaintenance(QString recordId)
{
    const supabase::RpcParams params{{QStringLiteral("p_id"), recordId}};
    co_await callMaintenance(QStringLiteral("cancel_maintenance_record"), params);
}

QCoro::Task<FleetDashboardSummary> FleetService::getDashboardSummary()
{
    FleetDashboardSummary summary;
    // Read outside any try, so a failure here ends the whole call; the later steps only add to
    // what the vehicles give.
    const QList<Vehicle> vehicles = co_await getAll();
    // Taken once, so the alerts, the booking horizon and the start of the month all refer to the
    // same moment, even if the requests run past midnight.
    const QDateTime now = Clock::now();
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return summary;

    summary.vehicles = vehicles;
    summary.totalVehicles = int(vehicles.size());
    // A vehicle in any other status counts only in the total: with three active, one in service
    // and one of another status, the total is 5 while the two counts add up to 4.
    for (const Vehicle &vehicle : vehicles) {
        if (vehicle.status == FleetStatus::kActive)
            summary.activeVehicles += 1;
        else if (vehicle.status == FleetStatus::kInService)
            summary.inService += 1;
    }
    // Must precede the booking step, which appends to this list.
    summary.alerts = FleetSummaryRules::vehicleAlerts(vehicles, now);

    supabase::SupabaseClient *client = co_await SupabaseService::getClient();

    try {
        // The date has an upper bound only, so an overdue booking still in one of these statuses
        // is fetched along with the coming ones.
        const QJsonArray nearStatuses{QStringLiteral("booking"), QStringLiteral("pending"), QStringLiteral("in_service")};
        const supabase::PostgrestResponse response =
            co_await client->from(kMaintenance)
                .select(QStringLiteral("id, vehicle_id, maintenance_type, description, scheduled_date, status, "
                                       "vehicles(registration, make, model)"))
                .eq(kCompanyId, *companyId)
                .in_(QStringLiteral("status"), nearStatuses)
                .not_(QStringLiteral("scheduled_date"), QStringLiteral("is"), QJsonValue::Null)
                .lte(QStringLiteral("scheduled_date"), FleetSummaryRules::bookingHorizon(now))
                .order(QStringLiteral("scheduled_date"), false, false)
                .execute();
        FleetSummaryRules::appendBookingAlerts(summary.alerts, response.rows(), now);
    } catch (...) {
        // Bookings add to the alerts when they can; the vehicle alerts stand on their own.
    }

    // Each of the remaining reads has its own try, so one that fails does not stop those after it.
    // Only ids are fetched, as the rows are merely counted.
    try {
        const supabase::PostgrestResponse response = co_await client->from(kTrips)
                                                         .select(QStringLiteral("id"))
                                                         .eq(kCompanyId, *companyId)
                                                         .eq(QStringLiteral("status"), FleetStatus::kTripInProgress)
                                                         .execute();
        summary.activeTrips = int(response.rows().size());
    } catch (...) {
        summary.activeTrips = 0;
    }

    try {
        const supabase::PostgrestResponse response =
            co_await client->from(kFuelLogs)
                .select(QStringLiteral("id, vehicle_id, filled_at, litres, total_cost, fuel_type, station_name, "
                                       "vehicles(registration)"))
                .eq(kCompanyId, *companyId)
                .order(QStringLiteral("filled_at"), false, false)
                .limit(FleetSummaryRules::kRecentFuelLimit)
                .execute();
        FleetSummaryRules::readRecentFuel(summary, response.rows());
    } catch (...) {
        // A failed read shows no fills; a bad row ends the list where it stands.
    }

    try {
        // Every fill of the month, not only the latest few.
        const supabase::PostgrestResponse response =
            co_await client->from(kFuelLogs)
                .select(QStringLiteral("total_cost"))
                .eq(kCompanyId, *companyId)
                .gt(QStringLiteral("filled_at"), FleetSummaryRules::monthStart(now).toString(Qt::ISODateWithMs))
                .execute();
        // Summed apart from the recent fills, whose limit would cut the total short in a month
        // with many of them.
        summary.monthFuelSpend = FleetSummaryRules::costSum(response.rows());
    } catch (...) {
        summary.monthFuelSpend = 0.0;
    }
    co_return summary;
}

QCoro::Task<QList<TripSummaryRow>> FleetService::getTripSummaryByDriver()
{
    // No limit is set, because the totals for each driver need the older trips too.
    const CompanyTable::Shape sevenColumns = [](supabase::PostgrestFilterBuilder &query) {
        query
            .select(QStringLiteral("driver_id, driver_name, team_members(full_name, companion_ref), distance_km, "
                                   "fuel_used_litres, started_at, status"))
            .order(QStringLiteral("started_at"), false, false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTrips, sevenColumns);
    co_return DriverReports::summarizeTrips(rows);
}

QCoro::Task<DriverServiceReport> FleetService::serviceDatesReportByDriver()
{
    // Grouping happens in memory over the same list getAll gives, which already holds the driver
    // names, so no further query is needed.
    const QList<Vehicle> vehicles = co_await getAll();
    co_return DriverReports::serviceDatesByDriver(vehicles);
}

QCoro::Task<QList<QJsonObject>> FleetService::getTripsByDriver(QString driverId)
{
    // The id is captured by value, so the shape holds its own copy whenever it is run. Matching is
    // by driver_id, so a trip that carries only a driver name is not listed.
    const CompanyTable::Shape driversNewest = [driverId](supabase::PostgrestFilterBuilder &query) {
        query.select(QStringLiteral("*, vehicles(registration, make, model)"))
            .eq(QStringLiteral("driver_id"), driverId)
            .order(QStringLiteral("started_at"), false, false)
            .limit(kDriverTripsLimit);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTrips, driversNewest);
    co_return JsonRows::objects(rows);
}

} // namespace kestrel
