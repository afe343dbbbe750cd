// Maintenance changes against the real stack, rows made as the superuser: each change writes the
// record and its vehicle's columns together or not at all.
#include "app/core/clock.h"
#include "app/core/error_helper.h"
#include "app/core/supabase_service.h"
#include "app/fleet/fleet_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Tests pass this day to the service as today, and the clock below is fixed to it, so the dates
// they expect do not depend on the machine's own date or zone.
const QTimeZone kJoburg("Africa/Johannesburg");
const QDate kToday(2027, 3, 15);

// Each test signs up its own owner and company, inserts vehicles and records through vehicle() and
// record(), runs a FleetService task as that owner, then reads the rows back through recordRow()
// and vehicleRow(). Reading the tables directly shows what was stored, not what the service
// reports.
class MaintenanceStackTest : public ::testing::Test {
protected:
    MaintenanceStackTest()
    {
        // Members are initialised before this body runs, so the sign-up and the company lookup
        // happen before the clock is fixed; only the test's own steps see 15 March 2027.
        Clock::setLocalZone(kJoburg);
        Clock::setNow([] { return QDateTime(kToday, QTime(10, 30), kJoburg); });
    }
    // The clock is shared by the whole process, so a test that left it fixed would pass its date
    // on to the next one.
    ~MaintenanceStackTest() override { Clock::reset(); }

    // The order of these three members matters. The sign-up goes through session, and the company
    // lookup takes no argument, so it depends on the owner already being signed in.
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("maint"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());

    // A vehicle with the given status and dates (empty texts stay null).
    QString vehicle(const QByteArray &registration, const QByteArray &status = "active", const QByteArray &nextDue = {},
                    const QByteArray &lastService = {})
    {
        // nullif runs before the cast because casting an empty text to a date is an error in
        // Postgres, while casting null gives null.
        return QString::fromUtf8(superuserQuery(
            "insert into public.vehicles (company_id, registration, status, next_service_due, last_service_date) "
            "values ($1, $2, $3, nullif($4, '')::date, nullif($5, '')::date) returning id",
            {companyId.toUtf8(), registration, status, nextDue, lastService}));
    }
    QString record(const QString &vehicleId, const QByteArray &status, const QByteArray &scheduled = {},
                   const QByteArray &completed = {})
    {
        // No cost is given, so the column's default applies; that is the 0 at the end of rows such
        // as "scheduled - Service 0".
        return QString::fromUtf8(superuserQuery(
            "insert into public.fleet_maintenance (company_id, vehicle_id, description, status, scheduled_date, completed_date) "
            "values ($1, $2, 'Service', $3, nullif($4, '')::date, nullif($5, '')::date) returning id",
            {companyId.toUtf8(), vehicleId.toUtf8(), status, scheduled, completed}));
    }
    static QString column(const char *table, const QString &id, const char *name)
    {
        // Table and column names cannot be bound as parameters, so they are joined into the SQL
        // text and must be literals from the tests. The id is bound as usual.
        return QString::fromUtf8(superuserQuery(
            QByteArray("select coalesce(") + name + "::text, '-') from public." + table + " where id = $1", {id.toUtf8()}));
    }
    QString recordRow(const QString &id) const
    {
        // concat_ws skips nulls, so without coalesce a missing completed date would vanish and
        // shift the later words. With it the row reads "scheduled - Service 0".
        return QString::fromUtf8(superuserQuery(
            "select concat_ws(' ', status, coalesce(completed_date::text, '-'), description, cost) "
            "from public.fleet_maintenance where id = $1",
            {id.toUtf8()}));
    }
    QString vehicleRow(const QString &id) const
    {
        // Both dates hold their place with a dash, so "active 2027-03-15 -" can only mean a last
        // service date and no next due date.
        return QString::fromUtf8(superuserQuery(
            "select concat_ws(' ', status, coalesce(last_service_date::text, '-'), coalesce(next_service_due::text, '-')) "
            "from public.vehicles where id = $1",
            {id.toUtf8()}));
    }
    template <typename T>
    static QString failureOf(QCoro::Task<T> task)
    {
        // An empty text stands for a task that finished, so callers check isEmpty() for refusals.
        // The task's own result is dropped.
        try {
            runTask(std::move(task));
        } catch (const std::exception &error) {
            return ErrorHelper::textOf(error);
        }
        return {};
    }
    // Fields not set here keep the defaults of MaintenanceChanges. A test that needs a scheduled
    // date, a cost or an odometer reading sets it on the returned value.
    static MaintenanceChanges changesOf(const QString &id, std::optional<QDate> completed)
    {
        MaintenanceChanges changes;
        changes.id = id;
        changes.maintenanceType = QStringLiteral("service");
        changes.description = QStringLiteral("Service");
        changes.completedDate = completed;
        return changes;
    }
};

TEST_F(MaintenanceStackTest, AdvancingWritesTheRecordAndItsVehicleTogether)
{
    // Completion drops a next due date within 7 whole days of the scheduled date, either way.
    const struct {
        // With 10 March scheduled, 17 March and 3 March are 7 days away and are dropped, while 18
        // March and 2 March are 8 days away and stay. With no scheduled date there is nothing to
        // measure from, so 12 March stays.
        const char *scheduled;
        const char *nextDue;
        const char *vehicleAfter;
    } cases[] = {
        {"2027-03-10", "2027-03-17", "active 2027-03-15 -"},
        {"2027-03-10", "2027-03-18", "active 2027-03-15 2027-03-18"},
        {"2027-03-10", "2027-03-03", "active 2027-03-15 -"},
        {"2027-03-10", "2027-03-02", "active 2027-03-15 2027-03-02"},
        {"", "2027-03-12", "active 2027-03-15 2027-03-12"},
        {"2027-03-10", "", "active 2027-03-15 -"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scheduled << " / " << c.nextDue);
        // The vehicle starts in service with no last service date, so "active 2027-03-15"
        // afterwards proves that completion wrote both columns. The counter gives each case its
        // own registration.
        const QString car = vehicle("CA " + QByteArray::number(++n), "in_service", c.nextDue);
        const QString id = record(car, "scheduled", c.scheduled);
        runTask(FleetService::advanceMaintenance(id, MaintenanceStatus::Completed, kToday));
        // The completed date is the day passed in, and the same day becomes the vehicle's last
        // service date.
        EXPECT_EQ(recordRow(id), "completed 2027-03-15 Service 0");
        EXPECT_EQ(vehicleRow(car), QString::fromLatin1(c.vehicleAfter));
    }

    // In service takes the vehicle out and drops its next due date; booking leaves the vehicle be.
    const QString car = vehicle("GP 1", "active", "2027-04-01", "2026-01-01");
    const QString id = record(car, "scheduled", "2027-03-20");
    runTask(FleetService::advanceMaintenance(id, MaintenanceStatus::Booking, kToday));
    EXPECT_EQ(recordRow(id), "booking - Service 0");
    EXPECT_EQ(vehicleRow(car), "active 2026-01-01 2027-04-01");
    runTask(FleetService::advanceMaintenance(id, MaintenanceStatus::InService, kToday));
    EXPECT_EQ(recordRow(id), "in_service - Service 0");
    // The last service date stays at 1 January 2026, because going into service is not yet a
    // finished service; only completion moves it.
    EXPECT_EQ(vehicleRow(car), "in_service 2026-01-01 -");

    // Never backwards, and never from outside the flow.
    EXPECT_FALSE(failureOf(FleetService::advanceMaintenance(id, MaintenanceStatus::Booking, kToday)).isEmpty());
    // Completed would be a step forward from any open status of the flow, so this refusal comes
    // from "pending" not being part of it.
    const QString pending = record(car, "pending");
    EXPECT_FALSE(failureOf(FleetService::advanceMaintenance(pending, MaintenanceStatus::Completed, kToday)).isEmpty());
    EXPECT_EQ(recordRow(id), "in_service - Service 0");
    EXPECT_EQ(recordRow(pending), "pending - Service 0");
}

TEST_F(MaintenanceStackTest, AFailedVehicleWriteLeavesTheRecordAsItWas)
{
    // The prefix is what the trigger matches, so updates of other vehicles in the same database
    // still work. The random end tells this run's vehicle from those of earlier runs.
    const QByteArray registration = "FAILWRITE " + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).left(8);
    // A run that stopped before the drops at the end leaves its trigger behind, and creating one
    // with the same name would then fail. The function needs no such drop, as it is created with
    // "or replace".
    superuserQuery("drop trigger if exists refuse_vehicle_write_for_test on public.vehicles");
    superuserQuery("create or replace function public.refuse_vehicle_write_for_test() returns trigger "
                   "language plpgsql as $$ begin raise exception 'vehicle write refused'; end $$");
    superuserQuery("comment on function public.refuse_vehicle_write_for_test() is 'test fixture'");
    // The trigger fires on updates only, so vehicle() can still insert the row that later refuses
    // to change.
    superuserQuery("create trigger refuse_vehicle_write_for_test before update on public.vehicles for each row "
                   "when (old.registration like 'FAILWRITE %') execute function public.refuse_vehicle_write_for_test()");
    const QString car = vehicle(registration, "active", "2027-03-12");
    const QString id = record(car, "scheduled", "2027-03-10");

    // Both steps start from "scheduled", since the first must leave the record there. Each would
    // change the record and the vehicle, and the vehicle's half is refused.
    for (MaintenanceStatus step : {MaintenanceStatus::InService, MaintenanceStatus::Completed}) {
        // Looking for the trigger's own message shows that the vehicle write was reached, and that
        // the step did not fail earlier for some other reason.
        EXPECT_TRUE(failureOf(FleetService::advanceMaintenance(id, step, kToday)).contains("vehicle write refused"));
        EXPECT_EQ(recordRow(id), "scheduled - Service 0") << "the record did not move on its own";
    }
    // Setting a completed date where there was none also moves the vehicle's last service date, so
    // this edit meets the same refusal. The dash in the row read next shows that the date was not
    // kept.
    EXPECT_FALSE(failureOf(FleetService::editMaintenanceRecord(changesOf(id, kToday), false)).isEmpty());
    EXPECT_EQ(recordRow(id), "scheduled - Service 0");

    // A retried add with the next due switch stores no second record.
    MaintenanceDraft draft;
    draft.vehicleId = car;
    draft.maintenanceType = QStringLiteral("oil_change");
    draft.description = QStringLiteral("Oil");
    draft.scheduledDate = QDate(2027, 4, 1);
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_FALSE(failureOf(FleetService::addMaintenanceRecord(draft, true)).isEmpty());
    // The one record is the one inserted by record() above. Had either attempt kept its own, the
    // count would be 2 or 3.
    EXPECT_EQ(superuserQuery("select count(*) from public.fleet_maintenance where vehicle_id = $1", {car.toUtf8()}), "1");
    EXPECT_EQ(vehicleRow(car), "active - 2027-03-12");

    // The trigger goes first, because Postgres refuses to drop a function that a trigger still
    // depends on.
    superuserQuery("drop trigger refuse_vehicle_write_for_test on public.vehicles");
    superuserQuery("drop function public.refuse_vehicle_write_for_test()");
    // Without the fault the same add stores one record and moves the next due date.
    const MaintenanceRecord added = runTask(FleetService::addMaintenanceRecord(draft, true));
    // The draft names no status; an added record starts as "scheduled", and the vehicle stays
    // active while its next due date moves from 12 March to 1 April.
    EXPECT_EQ(added.status, "scheduled");
    EXPECT_EQ(vehicleRow(car), "active - 2027-04-01");
}

TEST_F(MaintenanceStackTest, EditingAnOldRecordKeepsTheLaterServiceDate)
{
    // The vehicle's service date of 1 March 2027 is later than both dates the old record will
    // carry, so neither may replace it.
    const QString car = vehicle("CA 7", "active", {}, "2027-03-01");
    const QString old = record(car, "completed", {}, "2026-10-01");
    const QString recent = record(car, "scheduled");

    // An older completed date, changed or not, never moves the service date back.
    runTask(FleetService::editMaintenanceRecord(changesOf(old, QDate(2026, 11, 1)), false));
    EXPECT_EQ(column("fleet_maintenance", old, "completed_date"), "2026-11-01");
    EXPECT_EQ(vehicleRow(car), "active 2027-03-01 -");

    // A later one that changed moves it on; saving again unchanged rewrites nothing.
    runTask(FleetService::editMaintenanceRecord(changesOf(recent, QDate(2027, 3, 12)), false));
    EXPECT_EQ(vehicleRow(car), "active 2027-03-12 -");
    // This puts the vehicle two days past the record's 12 March. If the unchanged save below wrote
    // the record's date to the vehicle, the row would fall back to 12 March.
    superuserQuery("update public.vehicles set last_service_date = '2027-03-14' where id = $1", {car.toUtf8()});
    runTask(FleetService::editMaintenanceRecord(changesOf(recent, QDate(2027, 3, 12)), false));
    EXPECT_EQ(vehicleRow(car), "active 2027-03-14 -");
    EXPECT_EQ(recordRow(recent), "scheduled 2027-03-12 Service 0") << "the status is not edited";

    // The switch moves the next due date to the scheduled one; texts blank clear, numbers hold.
    MaintenanceChanges changes = changesOf(recent, QDate(2027, 3, 12));
    changes.scheduledDate = QDate(2027, 6, 30);
    changes.cost = 1500.5;
    changes.odometerAtService = 123456;
    runTask(FleetService::editMaintenanceRecord(changes, true));
    // Only the next due date moves here. The completed date is the same 12 March as before, so the
    // last service date stays at 14 March.
    EXPECT_EQ(vehicleRow(car), "active 2027-03-14 2027-06-30");
    EXPECT_EQ(recordRow(recent), "scheduled 2027-03-12 Service 1500.5");
    EXPECT_EQ(column("fleet_maintenance", recent, "odometer_at_service"), "123456");

    // A cost that is not a finite number is refused and changes nothing.
    changes.cost = std::nan("");
    EXPECT_FALSE(failureOf(FleetService::editMaintenanceRecord(changes, false)).isEmpty());
    // Infinity needs its own check, because it equals itself and so passes a test that only looks
    // for NaN.
    changes.cost = INFINITY;
    EXPECT_FALSE(failureOf(FleetService::editMaintenanceRecord(changes, false)).isEmpty());
    EXPECT_EQ(recordRow(recent), "scheduled 2027-03-12 Service 1500.5");
}

TEST_F(MaintenanceStackTest, CancellingTheLastRecordInServiceReturnsTheVehicle)
{
    // One vehicle holds records in three statuses, two of them in service, so each cancellation
    // below shows a different outcome for the same row.
    const QString car = vehicle("CA 9", "in_service");
    const QString first = record(car, "in_service");
    const QString second = record(car, "in_service");
    const QString planned = record(car, "scheduled");
    const QString done = record(car, "completed", {}, "2027-03-01");

    runTask(FleetService::cancelMaintenance(planned));
    EXPECT_EQ(vehicleRow(car), "in_service - -") << "a record that was not in service leaves the vehicle";
    runTask(FleetService::cancelMaintenance(first));
    EXPECT_EQ(recordRow(first), "cancelled - Service 0");
    EXPECT_EQ(vehicleRow(car), "in_service - -") << "another record is still in service";
    // No record is in service after this one, so the vehicle goes back to active.
    runTask(FleetService::cancelMaintenance(second));
    EXPECT_EQ(vehicleRow(car), "active - -");

    // A completed record is closed and cannot be cancelled; the row read next shows that its
    // status and date are intact.
    EXPECT_FALSE(failureOf(FleetService::cancelMaintenance(done)).isEmpty());
    EXPECT_EQ(recordRow(done), "completed 2027-03-01 Service 0");

    // A vehicle taken out of service by other means stays as the owner set it.
    const QString other = vehicle("CA 10", "inactive");
    // This is the vehicle's only record in service, so cancelling it would make an in_service
    // vehicle active. The vehicle is inactive, and that status must win.
    const QString inService = record(other, "in_service");
    runTask(FleetService::cancelMaintenance(inService));
    EXPECT_EQ(vehicleRow(other), "inactive - -");
}

} // namespace
