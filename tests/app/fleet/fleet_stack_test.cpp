// The fleet service against the real stack, with rows made as the superuser and a fixed clock: the
// dashboard summary, the per-vehicle limits, the driver reports, every write, and the fence around
// another owner's rows.
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/fleet/fleet_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Runs the fleet service end to end: rows are seeded with direct SQL, a FleetService task is run
// to completion, and its result, or a second SQL read, is compared with exact values. The fixture
// signs up an owner and seeds rows for that owner's company. The session decides whose rows the
// service sees, so signing up another owner halfway through a test switches the view. Dates hang
// on one fixed moment in a +02:00 zone, which lets the tests name exact edges such as midnight on
// the 1st.
const QTimeZone kJoburg("Africa/Johannesburg");
// The 15th leaves room within the month on both sides. Even 40 fills a minute apart, counted back
// from here, end at 09:51 on the same day.
const QDateTime kNow(QDate(2027, 3, 15), QTime(10, 30), kJoburg);

// The text carries the zone's offset, as in 2027-03-15T10:30:00.000+02:00, so the timestamptz cast
// in the inserts gives the same instant whatever zone the database session uses.
QByteArray iso(const QDateTime &moment)
{
    return moment.toString(Qt::ISODateWithMs).toUtf8();
}

// A plain date counted from kNow: day(-7) is 2027-03-08 and day(10) is 2027-03-25. It is used both
// to seed rows and to build the expected texts.
QByteArray day(int days)
{
    return kNow.date().addDays(days).toString(Qt::ISODate).toUtf8();
}

// A new fixture object is built for each test, so each starts with its own owner and company and
// no test sees the rows of another.
class FleetStackTest : public ::testing::Test {
protected:
    // The member initialisers further down run before this body, so the first sign-up and the
    // company lookup happen before the clock is fixed. A second sign-up inside a test runs under
    // kNow.
    FleetStackTest()
    {
        Clock::setLocalZone(kJoburg);
        Clock::setNow([] { return kNow; });
    }
    // The clock is shared by the whole process. Without the reset, later tests would keep this
    // moment and zone.
    ~FleetStackTest() override { Clock::reset(); }

    // The order of these three members matters: the owner signs up through the session, and the
    // company is found or made for whoever is signed in at that moment.
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("fleet"));
    // Keeps the first owner's company even after a test signs up someone else, so the insert
    // helpers go on writing rows for the first owner.
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());

    QByteArray co() const { return companyId.toUtf8(); }

    // The extra columns and values are spliced into the SQL as they stand, so text and dates in
    // `values` must arrive already quoted, and the two lists must match in length. Only the
    // company and the registration are bound as parameters. Returns the new row's id.
    QString insertVehicle(const QByteArray &registration, const QByteArray &columns = {}, const QByteArray &values = {})
    {
        const QByteArray extraColumns = columns.isEmpty() ? QByteArray() : ", " + columns;
        const QByteArray extraValues = values.isEmpty() ? QByteArray() : ", " + values;
        return QString::fromUtf8(superuserQuery("insert into public.vehicles (company_id, registration" + extraColumns +
                                                    ") values ($1, $2" + extraValues + ") returning id",
                                                {co(), registration}));
    }
    QString insertMember(const QByteArray &name)
    {
        return QString::fromUtf8(superuserQuery(
            "insert into public.team_members (company_id, full_name) values ($1, $2) returning id", {co(), name}));
    }
    // The date is bound as text and has no empty form here, unlike the cost and the driver in the
    // helpers below.
    void insertMaintenance(const QString &vehicleId, const QByteArray &type, const QByteArray &status, const QByteArray &date)
    {
        superuserQuery("insert into public.fleet_maintenance (company_id, vehicle_id, maintenance_type, status, scheduled_date) "
                       "values ($1, $2, $3, $4, $5)",
                       {co(), vehicleId.toUtf8(), type, status, date});
    }
    // `count` fills of `cost` each (none for an empty text), the newest at `newest`, one a minute before the other.
    void insertFills(const QString &vehicleId, int count, const QDateTime &newest, const QByteArray &cost)
    {
        // The series starts at 0, so the first fill lies exactly at `newest` and the last lies
        // count - 1 minutes before it. An empty cost becomes null through nullif, which is how a
        // test makes a fill without a price.
        superuserQuery("insert into public.fleet_fuel_logs (company_id, vehicle_id, filled_at, litres, total_cost) "
                       "select $1, $2, $3::timestamptz - make_interval(mins => g), 40, nullif($5, '')::double precision "
                       "from generate_series(0, $4::int - 1) g",
                       {co(), vehicleId.toUtf8(), iso(newest), QByteArray::number(count), cost});
    }
    // `count` trips a minute apart, the newest at `newest`.
    void insertTrips(const QString &vehicleId, const QByteArray &driverId, int count, const QDateTime &newest,
                     const QByteArray &status = "completed")
    {
        // An empty driver id becomes null, giving a trip with no driver. Each trip is 10 km long,
        // so three trips add up to 30 km.
        superuserQuery("insert into public.fleet_trips (company_id, vehicle_id, driver_id, started_at, status, distance_km) "
                       "select $1, $2, nullif($3, '')::uuid, $4::timestamptz - make_interval(mins => g), $6, 10 "
                       "from generate_series(0, $5::int - 1) g",
                       {co(), vehicleId.toUtf8(), driverId, iso(newest), QByteArray::number(count), status});
    }
    // Passes only if the task throws an AppException with exactly this text. Finishing normally is
    // reported as a failure, and an exception of another type leaves the helper and fails the test
    // there.
    template<typename T>
    static void expectAppError(QCoro::Task<T> task, const QString &message)
    {
        try {
            // A task can be run once, so it is moved in. The exception comes out of runTask, which
            // is why the call sits inside the try.
            runTask(std::move(task));
            ADD_FAILURE() << "expected \"" << message.toStdString() << "\"";
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
};

TEST_F(FleetStackTest, TheSummaryCountsAlertsBookingsAndThisMonthsFuel)
{
    // Three vehicles cover the counts: one put in service, and two with no status given, which are
    // expected to count as active. The service date ten days ahead and the licence a week past
    // each give one alert.
    const QString zz = insertVehicle("ZZ 9", "make, model, next_service_due", "'Toyota', 'Hilux', '" + day(10) + "'");
    const QString ab = insertVehicle("AB 1", "status, license_expiry", "'in_service', '" + day(-7) + "'");
    const QString mm = insertVehicle("MM 5", "model", "'Corolla'");
    insertMaintenance(zz, "service", "booking", day(5));     // covered by the service date alert
    insertMaintenance(zz, "tyre_change", "booking", day(5)); // shown
    insertMaintenance(mm, "service", "pending", day(20));    // beyond the horizon
    insertMaintenance(mm, "oil_change", "pending", day(13)); // shown
    insertMaintenance(mm, "service", "in_service", day(-40)); // overdue of any age
    // None of these three statuses raises an alert even with a date of tomorrow. The alerts
    // expected below come from booking, pending and in_service records.
    for (const char *status : {"scheduled", "completed", "cancelled"})
        insertMaintenance(mm, "brake_service", status, day(1));
    // The two trips in progress make up activeTrips. The three completed ones must not be counted.
    insertTrips(zz, "", 2, kNow, "in_progress");
    insertTrips(ab, "", 3, kNow);
    // Local midnight on the 1st is 22:00 UTC on the last day of February, so a month start worked
    // out in UTC would put the edge two hours away from this one.
    const QDateTime monthStart(QDate(2027, 3, 1), QTime(0, 0), kJoburg);
    insertFills(zz, 40, kNow, "10");
    insertFills(ab, 1, monthStart, "1000");             // at midnight on the 1st: last month's
    insertFills(ab, 1, monthStart.addDays(-3), "500");

    const FleetDashboardSummary summary = runTask(FleetService::getDashboardSummary());
    EXPECT_EQ(summary.totalVehicles, 3);
    EXPECT_EQ(summary.activeVehicles, 2);
    EXPECT_EQ(summary.inService, 1);
    EXPECT_EQ(summary.activeTrips, 2);
    // 40 fills were made for this vehicle alone, so 30 shows the cap on the list. Being the
    // newest, they push out the two older fills of the other vehicle.
    EXPECT_EQ(summary.recentFuelLogs.size(), 30);
    EXPECT_EQ(summary.recentFuelLogs.first().vehicleRegistration, "ZZ 9");
    // 30 listed fills of 10 give 300, although the table holds more. The month's 400 counts all 40
    // fills, so it cannot be taken from the capped list.
    EXPECT_DOUBLE_EQ(summary.allTimeFuelTotal, 300.0) << "the listed fills";
    EXPECT_DOUBLE_EQ(summary.monthFuelSpend, 400.0) << "every fill after the month began";
    ASSERT_EQ(summary.vehicles.size(), 3);
    EXPECT_EQ(summary.vehicles.first().registration, "ZZ 9");

    // Each alert is flattened to one line so that a single comparison checks kind, vehicle, date,
    // overdue flag and order. Here the vehicle dates come first and the bookings follow from the
    // latest date to the earliest.
    QStringList alerts;
    for (const FleetAlert &alert : summary.alerts)
        alerts << QStringLiteral("%1 %2 %3 %4").arg(alert.type(), alert.vehicle, alert.date, alert.overdue ? "overdue" : "upcoming");
    EXPECT_EQ(alerts, QStringList({
                          "service_due ZZ 9 " + day(10) + " upcoming",
                          "license_expiry AB 1 " + day(-7) + " overdue",
                          "maintenance_booking MM 5 " + day(13) + " upcoming",
                          "maintenance_booking ZZ 9 " + day(5) + " upcoming",
                          "maintenance_booking MM 5 " + day(-40) + " overdue",
                      }));
    // Bookings of both types share this vehicle and date, so the type is checked to prove that the
    // tyre change stayed and the service was dropped. A vehicle without a make is described by its
    // model alone.
    EXPECT_EQ(summary.alerts[3].vehicleDesc, "Toyota Hilux");
    EXPECT_EQ(summary.alerts[3].maintenanceType, "tyre_change");
    EXPECT_EQ(summary.alerts[2].vehicleDesc, "Corolla");

    // The separate total has no cap and no month: 400 + 1000 + 500.
    EXPECT_DOUBLE_EQ(runTask(FleetService::getFuelTotal()), 1900.0);
}

TEST_F(FleetStackTest, WithoutACompanyNothingIsRead)
{
    // The new sign-up replaces the fixture's owner in the session, and no company is made for this
    // one. The reads must then give zeros and empty lists rather than throw.
    session.signUpOwner(QStringLiteral("fleet-nocompany"));
    const FleetDashboardSummary summary = runTask(FleetService::getDashboardSummary());
    EXPECT_EQ(summary.totalVehicles, 0);
    EXPECT_TRUE(summary.alerts.isEmpty());
    EXPECT_TRUE(summary.vehicles.isEmpty());
    EXPECT_EQ(runTask(FleetService::getFuelTotal()), 0.0);
    EXPECT_TRUE(runTask(FleetService::getAll()).isEmpty());
    EXPECT_TRUE(runTask(FleetService::getTripSummaryByDriver()).isEmpty());
    EXPECT_TRUE(runTask(FleetService::getTripsByDriver("00000000-0000-0000-0000-000000000000")).isEmpty());
}

TEST_F(FleetStackTest, TheFuelTotalCountsAMissingCostAsNothing)
{
    const QString v = insertVehicle("CA 1");
    // 100.5, a null cost and 20 add up to 120.5. The fill from 400 days ago shows that the total
    // has no time window.
    insertFills(v, 1, kNow, "100.5");
    insertFills(v, 1, kNow.addDays(-1), "");
    insertFills(v, 1, kNow.addDays(-400), "20");
    EXPECT_DOUBLE_EQ(runTask(FleetService::getFuelTotal()), 120.5);
}

TEST_F(FleetStackTest, PerVehicleReadsGiveTheFiftyNewestAndADriverTheHundredNewest)
{
    const QString v = insertVehicle("CA 1", "make, model", "'Toyota', 'Hilux'");
    const QString other = insertVehicle("CA 2");
    const QString member = insertMember("Thabo Nkosi");
    // The driver has 150 trips over two vehicles, but the 110 on the first are all newer than the
    // 40 on the second, so the driver's hundred newest come from the first vehicle.
    insertTrips(v, member.toUtf8(), 110, kNow);
    insertTrips(other, member.toUtf8(), 40, kNow.addDays(-30));
    insertFills(v, 60, kNow, "10");

    const QList<FleetTrip> trips = runTask(FleetService::getTrips(v));
    ASSERT_EQ(trips.size(), 50);
    EXPECT_EQ(trips.first().startedAt, kNow);
    // Fifty trips a minute apart span 49 minutes. Checking both ends proves newest first as well
    // as the limit.
    EXPECT_EQ(trips.last().startedAt, kNow.addSecs(-49 * 60));
    EXPECT_EQ(trips.first().vehicleRegistration, "CA 1");
    EXPECT_EQ(runTask(FleetService::getFuelLogs(v)).size(), 50);

    const QList<QJsonObject> byDriver = runTask(FleetService::getTripsByDriver(member));
    ASSERT_EQ(byDriver.size(), 100);
    // This read returns raw JSON rows, with the vehicle joined in as a nested object and the time
    // still a text that has to be parsed.
    EXPECT_EQ(byDriver.first().value("vehicles").toObject().value("make").toString(), "Toyota");
    EXPECT_EQ(QDateTime::fromString(byDriver.last().value("started_at").toString(), Qt::ISODateWithMs), kNow.addSecs(-99 * 60));
}

TEST_F(FleetStackTest, DriverReportsNameDriversByTheirMemberRow)
{
    const QString thabo = insertMember("Thabo Nkosi");
    // The four vehicles differ in where a driver's name can come from: an assigned member for the
    // first two, the metadata for the third, and nothing for the last.
    const QString v1 = insertVehicle("CA 1", "assigned_driver_id, last_service_date", "'" + thabo.toUtf8() + "', '2024-01-10'");
    insertVehicle("CA 2", "assigned_driver_id, last_service_date", "'" + thabo.toUtf8() + "', '2024-06-02'");
    insertVehicle("CA 3", "metadata", "'{\"driver\": \"Sipho\"}'");
    insertVehicle("CA 4");
    insertTrips(v1, thabo.toUtf8(), 3, kNow, "in_progress");
    insertTrips(v1, "", 2, kNow.addDays(-1));
    // insertTrips does not set driver_name, so it is written afterwards, and only on trips without
    // a driver id. The summary must fall back to that name and give "unassigned" as the id.
    superuserQuery("update public.fleet_trips set driver_name = 'Late driver' where company_id = $1 and driver_id is null", {co()});

    const QList<TripSummaryRow> summary = runTask(FleetService::getTripSummaryByDriver());
    ASSERT_EQ(summary.size(), 2);
    EXPECT_EQ(summary[0].driverName, "Late driver");
    EXPECT_EQ(summary[0].driverId, "unassigned");
    EXPECT_EQ(summary[1].driverName, "Thabo Nkosi");
    EXPECT_EQ(summary[1].tripCount, 3);
    EXPECT_EQ(summary[1].activeTrips, 3);
    EXPECT_DOUBLE_EQ(summary[1].totalDistanceKm, 30.0);

    const DriverServiceReport report = runTask(FleetService::serviceDatesReportByDriver());
    // Flattening the groups checks their order and the order of rows within them. The same
    // driver's two vehicles come with the later service date first, and a missing date prints as a
    // dash.
    QStringList lines;
    for (const DriverServiceGroup &group : report) {
        for (const ServiceReportRow &row : group.rows)
            lines << group.driverName + ": " + row.registration + " " + row.lastServiceDate.value_or("-");
    }
    EXPECT_EQ(lines, QStringList({"Unassigned: CA 4 -", "Sipho: CA 3 -", "Thabo Nkosi: CA 2 2024-06-02",
                                  "Thabo Nkosi: CA 1 2024-01-10"}));
}

TEST_F(FleetStackTest, VehicleWritesRoundTripAndADeleteKeepsHistory)
{
    VehicleDraft draft;
    draft.registration = "CA 123-456";
    draft.make = "";
    draft.model = "Hilux";
    draft.odometer = 0;
    draft.fuelType = "diesel";
    draft.serviceOdoLimit = 15000;
    Vehicle added = runTask(FleetService::add(draft));
    EXPECT_EQ(added.status, "active");
    EXPECT_EQ(added.make, std::nullopt) << "an empty make is not stored";
    EXPECT_EQ(added.year, std::nullopt);
    EXPECT_EQ(added.companyId, companyId);

    // The row returned by add is changed and written back whole, while patchVehicle then sends one
    // field. The colour must survive that patch.
    added.color = "White";
    // Midnight on 5 March in this zone is still 4 March in UTC, so a date written or read through
    // UTC would come back a day early.
    added.licenseExpiry = QDateTime(QDate(2031, 3, 5), QTime(0, 0), kJoburg);
    runTask(FleetService::update(added));
    runTask(FleetService::patchVehicle(added.id, QJsonObject{{"status", "in_service"}}));
    const QString member = insertMember("Zanele");
    runTask(FleetService::assignDriver(added.id, member));
    Vehicle stored = runTask(FleetService::getAll()).first();
    EXPECT_EQ(stored.color, "White");
    EXPECT_EQ(stored.status, "in_service");
    EXPECT_EQ(stored.licenseExpiry->date(), QDate(2031, 3, 5));
    EXPECT_EQ(stored.assignedDriverName, "Zanele");
    // Passing no driver clears the assignment rather than leaving it as it was.
    runTask(FleetService::assignDriver(added.id, std::nullopt));
    EXPECT_EQ(runTask(FleetService::getAll()).first().assignedDriverId, std::nullopt);

    MaintenanceDraft booking;
    booking.vehicleId = added.id;
    booking.maintenanceType = "service";
    booking.description = "Scheduled service";
    booking.scheduledDate = QDate(2027, 3, 20);
    booking.vendor = "Midas";
    booking.status = "booking";
    // The draft gives no cost, and the stored record reads back as 0 rather than as missing.
    const MaintenanceRecord record = runTask(FleetService::addMaintenance(booking));
    EXPECT_EQ(record.status, "booking");
    EXPECT_EQ(record.cost, 0.0);
    // An update replaces the editable fields as a set: the vendor left unset here is cleared. The
    // status goes through its own call, which also takes the completion date.
    MaintenanceChanges changes;
    changes.id = record.id;
    changes.maintenanceType = "oil_change";
    changes.description = "Oil";
    changes.cost = 850.5;
    changes.scheduledDate = QDate(2027, 3, 21);
    runTask(FleetService::updateMaintenance(changes));
    runTask(FleetService::updateMaintenanceStatus(record.id, "completed", QDate(2027, 3, 22)));
    const MaintenanceRecord changed = runTask(FleetService::getMaintenance(added.id)).first();
    EXPECT_EQ(changed.vendor, std::nullopt) << "a none clears the vendor";
    EXPECT_EQ(changed.cost, 850.5);
    EXPECT_EQ(changed.status, "completed");
    EXPECT_EQ(changed.completedDate->date(), QDate(2027, 3, 22));
    EXPECT_EQ(changed.vehicleRegistration, "CA 123-456");

    const QString withHistory = insertVehicle("GP 7");
    insertTrips(withHistory, "", 1, kNow);
    // A single trip is enough to block the delete. The count read past the service confirms that
    // the row is still there.
    expectAppError(FleetService::delete_(withHistory), "This vehicle has recorded trips and cannot be deleted");
    EXPECT_EQ(superuserQuery("select count(*) from public.vehicles where id = $1", {withHistory.toUtf8()}), "1");

    // This vehicle has maintenance but no trips, so it can be deleted and its records go with it.
    // Deleting either one again must report that it was not found, not succeed quietly.
    runTask(FleetService::delete_(added.id));
    EXPECT_EQ(superuserQuery("select count(*) from public.fleet_maintenance where vehicle_id = $1", {added.id.toUtf8()}), "0");
    expectAppError(FleetService::delete_(added.id), "Vehicle not found");
    expectAppError(FleetService::deleteMaintenance(record.id), "Maintenance record not found");
}

TEST_F(FleetStackTest, AnotherOwnersWritesByIdFailAndChangeNothing)
{
    const QString vehicleId = insertVehicle("CA 1", "status", "'active'");
    const QString member = insertMember("Thabo");
    // No status is given, so the row takes the table's default, which the last check expects to be
    // "scheduled".
    superuserQuery("insert into public.fleet_maintenance (company_id, vehicle_id, description) values ($1, $2, 'Brakes')",
                   {co(), vehicleId.toUtf8()});
    const QString recordId = QString::fromUtf8(
        superuserQuery("select id from public.fleet_maintenance where vehicle_id = $1", {vehicleId.toUtf8()}));
    // The vehicle must be read while its owner is still signed in, because the second owner has to
    // send a complete object with a real id. The JSON of the whole row is kept so that a change in
    // any column would show.
    Vehicle vehicle = runTask(FleetService::getAll()).first();
    const QByteArray before = superuserQuery("select row_to_json(v)::text from public.vehicles v where id = $1", {vehicleId.toUtf8()});

    session.signUpOwner(QStringLiteral("fleet-intruder"));
    // The rest proves nothing unless the second owner really has a different company, so a match
    // stops the test here.
    ASSERT_NE(*runTask(SupabaseService::getOrCreateCompanyId()), companyId);
    EXPECT_TRUE(runTask(FleetService::getMaintenance(vehicleId)).isEmpty());
    vehicle.registration = "TAKEN";
    // A foreign id gives the same message as a missing one, so the reply does not reveal that the
    // row exists.
    expectAppError(FleetService::update(vehicle), "Vehicle not found");
    expectAppError(FleetService::patchVehicle(vehicleId, QJsonObject{{"status", "in_service"}}), "Vehicle not found");
    expectAppError(FleetService::assignDriver(vehicleId, member), "Vehicle not found");
    expectAppError(FleetService::assignDriver(vehicleId, std::nullopt), "Vehicle not found");
    expectAppError(FleetService::delete_(vehicleId), "Vehicle not found");
    expectAppError(FleetService::updateMaintenanceStatus(recordId, "cancelled", std::nullopt), "Maintenance record not found");
    expectAppError(FleetService::deleteMaintenance(recordId), "Maintenance record not found");

    // Read through SQL, since the signed-in owner cannot see these rows. An error alone would not
    // prove that nothing was written.
    EXPECT_EQ(superuserQuery("select row_to_json(v)::text from public.vehicles v where id = $1", {vehicleId.toUtf8()}), before);
    EXPECT_EQ(superuserQuery("select status from public.fleet_maintenance where id = $1", {recordId.toUtf8()}), "scheduled");
}

} // namespace
