// The maintenance tab against the shared stack: what the owner types and clicks reaches the record
// and its vehicle, and comes back on the tab.
#include "app/core/detach.h"
#include "app/core/supabase_service.h"
#include "app/fleet/fleet_dialogs.h"
#include "app/fleet/fleet_labels.h"
#include "app/fleet/maintenance/maintenance_card.h"
#include "app/fleet/maintenance/maintenance_form_dialog.h"
#include "app/fleet/maintenance/maintenance_status_dialog.h"
#include "app/fleet/maintenance/maintenance_tab.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/labelled_field.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;
using test::superuserQuery;

// Drives the maintenance tab as an owner would, with typed keys, clicks and menu actions, then
// checks the database rows as well as what the tab shows. The fixture signs up an owner, opens one
// tab for a vehicle and gathers its messages. A test starts a flow without waiting for it, finds
// the dialog the flow opens, answers it, and waits for the closing message before reading the
// rows. That wait is what tells the test that the write is done. Rows put in by SQL appear only
// after a reload.
class MaintenanceTabStackTest : public ::testing::Test {
protected:
    // The scale of 0 takes the UI's own delays out of the waits below. Both settings are global,
    // and they must be in place before a tab is built.
    MaintenanceTabStackTest()
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
    }
    ~MaintenanceTabStackTest() override
    {
        // The tab goes first. Its message connection writes to `messages`, which is declared after
        // it and would otherwise be destroyed before it.
        tab.reset();
        // Drops an answer that a failed test queued but never used, which would otherwise answer a
        // dialog in a later test.
        DialogAnswer::setNextAnswer(std::nullopt);
        UiTiming::setScale(1);
    }

    // The returned pointer stays owned by the fixture, and opening a second tab destroys the
    // first.
    MaintenanceTab *openTab(const QString &vehicleId)
    {
        tab = std::make_unique<MaintenanceTab>(vehicleId);
        // Connected before the first load so that a message sent during loading is kept too. The
        // flag that comes with each text is ignored.
        QObject::connect(tab.get(), &MaintenanceTab::messageRequested, [this](const QString &text, bool) { messages << text; });
        tab->resize(1440, 920);
        tab->show();
        // The load is waited for, so the cards and figures can be read as soon as this returns.
        runTask(tab->reload());
        return tab.get();
    }

    // Looks through the tab's descendants at any depth and returns null after ten seconds, so
    // callers must check the result before using it.
    template <typename Dialog>
    Dialog *waitForDialog()
    {
        Dialog *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Cleared on each poll, so a dialog that has closed or been deleted since the last
            // look is never returned. Hidden ones are passed over.
            found = nullptr;
            for (Dialog *dialog : tab->findChildren<Dialog *>()) {
                if (dialog->isVisible())
                    found = dialog;
            }
            return found != nullptr;
        }, 10000)) << Dialog::staticMetaObject.className();
        return found;
    }

    // The list is never emptied, so a text that has already appeared is found at once. Wait only
    // for a message the test has not yet seen.
    bool waitForMessage(const QString &text)
    {
        const bool seen = QTest::qWaitFor([&] { return messages.contains(text); }, 10000);
        if (!seen)
            ADD_FAILURE() << "messages: " << messages.join(" | ").toStdString();
        return seen;
    }

    // Takes one picture at a wide and one at a narrow width, then restores the size openTab set.
    // Nothing is compared with the pictures.
    void savePictures(const QString &name)
    {
        for (const int width : {1440, 860}) {
            tab->resize(width, 920);
            // The resize has to be laid out before the grab, or the picture would show the
            // previous layout.
            QCoreApplication::processEvents();
            tab->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        tab->resize(1440, 920);
        QCoreApplication::processEvents();
    }

    // The name must end in a picture suffix, since the file format is taken from it.
    static void saveDialog(QWidget *dialog, const QString &name)
    {
        QCoreApplication::processEvents();
        dialog->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    // Clears the field and then sends real key events, so the field reacts as it does to a person
    // typing.
    static void type(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Both arguments go into the SQL as they stand, so texts must arrive quoted, and at least one
    // column is needed because a comma follows company_id.
    QString vehicle(const QByteArray &columns, const QByteArray &values)
    {
        return QString::fromUtf8(superuserQuery("insert into public.vehicles (company_id, " + columns + ") values ($1, " +
                                                    values + ") returning id",
                                                {companyId.toUtf8()}));
    }
    // An empty day or vendor is stored as null, and the cost is passed as text and cast. The row
    // goes past the tab, which does not know of it until it is reloaded.
    void record(const QString &vehicleId, const QByteArray &description, const QByteArray &status,
                const QByteArray &type, const QByteArray &cost, const QByteArray &day = {}, const QByteArray &vendor = {})
    {
        superuserQuery("insert into public.fleet_maintenance (company_id, vehicle_id, description, status, maintenance_type, "
                       "cost, scheduled_date, vendor) values ($1, $2, $3, $4, $5, $6::float8, nullif($7, '')::date, nullif($8, ''))",
                       {companyId.toUtf8(), vehicleId.toUtf8(), description, status, type, cost, day, vendor});
    }
    // `name` is spliced in as SQL, so it may be an expression over several columns as well as a
    // column name. A null result reads as a dash.
    static QString column(const char *table, const QString &id, const char *name)
    {
        return QString::fromUtf8(superuserQuery(
            QByteArray("select coalesce(") + name + "::text, '-') from public." + table + " where id = $1", {id.toUtf8()}));
    }
    static QString valueOf(QWidget *cell)
    {
        return cell->findChild<QLabel *>(QStringLiteral("value"))->text();
    }
    // Finds a card by its description, so descriptions within a test must differ. Returns null
    // when there is none, which is how a test proves that a card has gone.
    MaintenanceCard *cardOf(const QString &description) const
    {
        for (MaintenanceCard *card : tab->cards()) {
            if (card->record().description == description)
                return card;
        }
        return nullptr;
    }

    test::AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("maint"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    std::unique_ptr<MaintenanceTab> tab;
    QStringList messages;
};

TEST_F(MaintenanceTabStackTest, AddARecordByTypingAdvanceItThenDeleteIt)
{
    const QString car = vehicle("registration, odometer, service_odo_limit", "'CA 123', 84200, 90000");
    openTab(car);
    ASSERT_TRUE(tab->vehicle().has_value());
    EXPECT_EQ(valueOf(tab->findChild<QWidget *>("totalSpend")), "R0");
    EXPECT_EQ(valueOf(tab->findChild<QWidget *>("nextDue")), "—");
    EXPECT_EQ(tab->findChild<QLabel *>("odometerLine")->text(), "84200 / 90000 km");
    ASSERT_NE(tab->findChild<QLabel *>("emptyText"), nullptr);
    savePictures("fleet_maintenance_empty");

    // Started without waiting, because the flow cannot finish until the dialog it opens has been
    // answered further down.
    detach(tab->addRecord(), tab.get());
    auto *form = waitForDialog<MaintenanceFormDialog>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->findChild<QWidget *>("nextDueRow")->isVisibleTo(form)) << "no scheduled date yet";

    // Wrong texts are named under their fields and the dialog stays open.
    type(form->field("cost")->lineEdit(), "abc");
    type(form->field("odometer")->lineEdit(), "1234.5");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    EXPECT_EQ(form->field("description")->error(), "Description required");
    EXPECT_FALSE(form->field("cost")->error().isEmpty());
    EXPECT_FALSE(form->field("odometer")->error().isEmpty());
    EXPECT_TRUE(form->isVisible());

    type(form->field("description")->lineEdit(), "90 000 km full service");
    // The spaces and the comma are read as 1499.5, which is stored as such while the badge rounds
    // it to R1500. The spaces around the vendor are trimmed before saving.
    type(form->field("cost")->lineEdit(), "1 499,50");
    type(form->field("odometer")->lineEdit(), "84 200");
    type(form->field("vendor")->lineEdit(), "  Midas Sandton ");
    form->typeBox()->setCurrentIndex(form->typeBox()->findData(QStringLiteral("brake_service")));
    // Enter in Notes starts a new line rather than submitting.
    QTest::keyClicks(form->notesEdit(), "Front pads");
    QTest::keyClick(form->notesEdit(), Qt::Key_Return);
    QTest::keyClicks(form->notesEdit(), "and discs");
    EXPECT_TRUE(form->isVisible());

    QTest::mouseClick(form->scheduledButton(), Qt::LeftButton);
    auto *picker = waitForDialog<FleetDatePicker>();
    ASSERT_NE(picker, nullptr);
    // This fixture does not fix the clock, so dates are counted from the real current day.
    const QDate due = QDate::currentDate().addDays(12);
    picker->calendar()->setSelectedDate(due);
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    // The date reaches the form through the event loop after the picker closes, so it is waited
    // for rather than read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->scheduledDate() == due; }, 5000));
    // Choosing a date brings up the row for the next service date with its switch already on. That
    // switch is why the vehicle gets the date as well when the form is saved.
    EXPECT_TRUE(form->findChild<QWidget *>("nextDueRow")->isVisibleTo(form));
    EXPECT_EQ(form->findChild<QLabel *>("nextDueNote")->text(), "Sets dashboard alert to " + fleet_labels::dayMonthYear(due));
    EXPECT_TRUE(form->nextDueSwitch()->isChecked());
    saveDialog(form, "fleet_maintenance_add.png");
    // In a one-line field Enter submits the form, unlike in the notes.
    QTest::keyClick(form->field("vendor")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitForMessage("Maintenance record added"));

    // The vehicle has just this one record so far, so its id can be found by vehicle.
    const QString id = QString::fromUtf8(superuserQuery("select id from public.fleet_maintenance where vehicle_id = $1", {car.toUtf8()}));
    ASSERT_FALSE(id.isEmpty());
    // concat_ws leaves out nulls, so a field that was not stored would shorten this text and fail
    // the comparison.
    EXPECT_EQ(column("fleet_maintenance", id, "concat_ws(' | ', maintenance_type, description, cost, odometer_at_service, vendor, "
                                               "notes, status, scheduled_date)"),
              "brake_service | 90 000 km full service | 1499.5 | 84200 | Midas Sandton | Front pads\nand discs | scheduled | " +
                  due.toString(Qt::ISODate));
    EXPECT_EQ(column("vehicles", car, "next_service_due"), due.toString(Qt::ISODate));
    ASSERT_EQ(tab->cards().size(), 1);
    EXPECT_EQ(tab->cards().front()->badgeTexts(),
              QStringList({"scheduled", "R1500", fleet_labels::dayMonthYear(due), "84200 km"}));
    EXPECT_EQ(valueOf(tab->findChild<QWidget *>("nextDue")), fleet_labels::dayMonthYear(due));
    EXPECT_EQ(valueOf(tab->findChild<QWidget *>("totalSpend")), "R1500");

    // Others in every group, an unknown status among the active ones.
    record(car, "Tyres", "pending", "tyre_change", "2400", {}, "Tiger Wheel");
    record(car, "Late oil", "booking", "oil_change", "0", QDate::currentDate().addDays(-3).toString(Qt::ISODate).toUtf8());
    record(car, "Last year's service", "completed", "service", "3200.4");
    record(car, "Wipers", "cancelled", "other", "150");
    runTask(tab->reload());
    ASSERT_EQ(tab->cards().size(), 5);
    EXPECT_EQ(tab->findChild<QWidget *>("activeHeader")->findChild<QLabel *>("count")->text(), "3");
    // 1499.5 + 2400 + 0 + 3200.4 + 150 is 7249.9, shown as R7250. The cancelled record's 150 is
    // included; without it the figure would be R7100.
    EXPECT_EQ(valueOf(tab->findChild<QWidget *>("totalSpend")), "R7250");
    // An open record dated three days ago is overdue. The completed one has no date and is not.
    EXPECT_TRUE(cardOf("Late oil")->overdue());
    EXPECT_FALSE(cardOf("Last year's service")->overdue());
    savePictures("fleet_maintenance_tab");

    // The card's menu opens the status sheet: every later step is offered.
    MaintenanceCard *card = cardOf("90 000 km full service");
    // A simulated right click does not produce a context menu event by itself, so the event is
    // built and sent directly.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 20), card->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(card, &menuEvent);
    auto *menu = tab->findChild<QMenu *>("maintenanceMenu");
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << action->text();
    // The empty entry is the separator before Delete.
    EXPECT_EQ(entries, QStringList({"View / update status", "Edit record", "", "Delete"}));
    menu->actions().front()->trigger();
    menu->close();
    auto *sheet = waitForDialog<MaintenanceStatusDialog>();
    ASSERT_NE(sheet, nullptr);
    QStringList buttons;
    for (QPushButton *button : sheet->advanceButtons())
        buttons << button->text();
    EXPECT_EQ(buttons, QStringList({"BOOKING", "IN SERVICE", "COMPLETED"}));
    ASSERT_NE(sheet->cancelRecordButton(), nullptr);
    saveDialog(sheet, "fleet_maintenance_status.png");
    // The second button skips the booking step and goes from scheduled straight to in service.
    QTest::mouseClick(sheet->advanceButtons()[1], Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Status → in service"));
    EXPECT_EQ(column("fleet_maintenance", id, "status"), "in_service");
    // Moving the record on also changes its vehicle: it is now in service, and its next service
    // date has been cleared, shown by the dash.
    EXPECT_EQ(column("vehicles", car, "concat_ws(' ', status, coalesce(next_service_due::text, '-'))"), "in_service -");
    EXPECT_EQ(cardOf("90 000 km full service")->badgeTexts().front(), "in service");

    // Delete on the focused card asks first; Cancel keeps the record.
    DialogAnswer::setNextAnswer(false);
    cardOf("90 000 km full service")->setFocus();
    QTest::keyClick(cardOf("90 000 km full service"), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(column("fleet_maintenance", id, "status"), "in_service");
    DialogAnswer::setNextAnswer(true);
    QTest::keyClick(cardOf("90 000 km full service"), Qt::Key_Delete);
    // The deletion runs after the key press returns, so the test waits for the five cards to
    // become four before it counts rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->cards().size() == 4; }, 10000));
    EXPECT_EQ(superuserQuery("select count(*) from public.fleet_maintenance where id = $1", {id.toUtf8()}), "0");
    EXPECT_EQ(cardOf("90 000 km full service"), nullptr);
}

TEST_F(MaintenanceTabStackTest, EditingShowsTheStoredFieldsAndCancellingReturnsTheVehicle)
{
    const QString car = vehicle("registration, status", "'GP 5', 'in_service'");
    // The row is inserted before the tab opens, so the first load already shows it.
    record(car, "Gearbox", "in_service", "other", "1234.56", {}, "Gearbox Guys");
    openTab(car);
    ASSERT_EQ(tab->cards().size(), 1);
    const QString id = tab->cards().front()->record().id;

    detach(tab->editRecord(id), tab.get());
    auto *form = waitForDialog<MaintenanceFormDialog>();
    ASSERT_NE(form, nullptr);
    // The field shows whole rand, so saving the form without touching the cost stores 1235 in
    // place of 1234.56, as the check after the save expects.
    EXPECT_EQ(form->field("cost")->lineEdit()->text(), "1235");
    EXPECT_EQ(form->field("vendor")->lineEdit()->text(), "Gearbox Guys");
    EXPECT_FALSE(form->nextDueSwitch()->isChecked());
    // Emptying the vendor must store null, not an empty text. The dash in the check below comes
    // from that null.
    form->field("vendor")->lineEdit()->clear();
    saveDialog(form, "fleet_maintenance_edit.png");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Maintenance record updated"));
    EXPECT_EQ(column("fleet_maintenance", id, "concat_ws(' ', cost, coalesce(vendor, '-'), status)"), "1235 - in_service");

    detach(tab->showStatus(id), tab.get());
    auto *sheet = waitForDialog<MaintenanceStatusDialog>();
    ASSERT_NE(sheet, nullptr);
    // From in service the one step left is completed.
    EXPECT_EQ(sheet->advanceButtons().size(), 1);
    QTest::mouseClick(sheet->cancelRecordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Record cancelled"));
    // Cancelling the work puts the vehicle back from in service to active.
    EXPECT_EQ(column("vehicles", car, "status"), "active");
    // A group's header exists only while the group has records. With its one record cancelled, the
    // active header is gone and the history header has appeared.
    EXPECT_EQ(tab->findChild<QWidget *>("activeHeader"), nullptr);
    ASSERT_NE(tab->findChild<QWidget *>("historyHeader"), nullptr);
}

} // namespace
} // namespace kestrel
