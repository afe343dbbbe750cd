// The fleet screens in a router view against the shared stack: what the owner types and clicks
// reaches the tables, and what the tables hold reaches the screens.
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "app/fleet/fleet_cards.h"
#include "app/fleet/fleet_dashboard_screen.h"
#include "app/fleet/fleet_dialogs.h"
#include "app/ui/date_picker_dialog.h"
#include "app/fleet/fleet_driver_trips_screen.h"
#include "app/fleet/fleet_labels.h"
#include "app/fleet/fleet_report_screen.h"
#include "app/fleet/fleet_routes.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;
using test::superuserQuery;

// Drives the fleet screens through a real router and view, and compares what they show with rows
// read straight from the database. The fixture signs up an owner and finds the company id; tests
// store rows under that company, then call open(), which waits until the requested screen has
// loaded. From there they type and click, wait for a message, a card count or the end of a reload,
// and read the columns back. Rows have to be stored before open() to be part of the first load.
// The stack is shared, so counts are limited to the test's own company.
class FleetScreensTest : public ::testing::Test {
protected:
    // The member initialisers run before this body, so the owner is already signed up and the
    // company id known when the theme is applied.
    FleetScreensTest()
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
    }
    ~FleetScreensTest() override
    {
        // The view holds on to the router it was built with, so it goes first. Both go before the
        // static settings below are put back, so no screen of this test sees them change.
        view.reset();
        appRouter.reset();
        // The prepared answer and the refresh interval are static and outlive the fixture; left
        // set, they would carry over into the next test.
        DialogAnswer::setNextAnswer(std::nullopt);
        FleetDashboardScreen::setRefreshIntervalForTesting(std::nullopt);
        UiTiming::setScale(1);
    }

    // The first call builds the router and view with the location as the starting page; later
    // calls navigate in the same router. The result is null when the current page is of another
    // type, so callers check it before use.
    template <typename Screen>
    Screen *open(const QString &location)
    {
        if (!appRouter) {
            router::Router::Options options;
            options.routes = fleetRoutes();
            options.initialLocation = location;
            appRouter = std::make_unique<router::Router>(std::move(options));
            view = std::make_unique<RouterView>(*appRouter);
            view->resize(1440, 920);
            view->show();
            // Qt gives keyboard focus only to widgets in the active window, and the tests rely on
            // focus for their key presses.
            view->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        } else {
            appRouter->go(location);
        }
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            auto *screen = qobject_cast<Screen *>(view->currentPage());
            return screen && !screen->isLoading();
        }, 10000)) << location.toStdString();
        return qobject_cast<Screen *>(view->currentPage());
    }

    // Finds dialogs among the view's descendants by type. A dialog closed earlier may still be a
    // child of the view, so only visible ones count.
    template <typename Dialog>
    Dialog *waitForDialog()
    {
        Dialog *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Cleared on each poll, so a dialog seen in one round and closed by the next is not
            // returned.
            found = nullptr;
            for (Dialog *dialog : view->findChildren<Dialog *>()) {
                if (dialog->isVisible())
                    found = dialog;
            }
            return found != nullptr;
        }, 10000)) << Dialog::staticMetaObject.className();
        return found;
    }

    // Looks the menu up by object name on each poll, so it is found even if it is created only
    // after the click has been handled.
    QMenu *waitForMenu()
    {
        QMenu *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            found = view->findChild<QMenu *>(QStringLiteral("vehicleMenu"));
            return found && found->isVisible();
        }, 5000));
        return found;
    }

    // Matches the entry's text exactly and records a test failure when there is none.
    static void trigger(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                // Triggering an action from code does not close the popup as a click on the entry
                // would.
                menu->close();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << text.toStdString();
    }

    // Empty when no bar is shown, so the waiting helpers can poll without a null check.
    QString messageBarText() const
    {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }

    // A bar still showing the same text from an earlier step would match at once, so consecutive
    // steps need different messages to wait for.
    bool waitForMessage(const QString &text)
    {
        const bool seen = QTest::qWaitFor([&] { return messageBarText() == text; }, 10000);
        if (!seen)
            ADD_FAILURE() << "message bar shows " << messageBarText().toStdString();
        return seen;
    }

    // For messages that end in a detail the test does not fix. Unlike waitForMessage it records no
    // failure itself, so the caller has to assert the result.
    bool waitForMessageStarting(const QString &prefix)
    {
        return QTest::qWaitFor([&] { return messageBarText().startsWith(prefix); }, 10000);
    }

    // Grabs the view at a wide and a narrow width; the name "fleet_dashboard" gives
    // fleet_dashboard_1440.png and fleet_dashboard_860.png. Events are processed after each resize
    // so that the layout has caught up before the grab.
    void savePictures(const QString &name)
    {
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            QCoreApplication::processEvents();
            view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        // Back to the width open() set, so checks after the pictures see the wide layout again.
        view->resize(1440, 920);
        QCoreApplication::processEvents();
    }

    // Takes the complete file name with its extension, unlike savePictures, which adds the width
    // and extension itself.
    static void saveDialog(QWidget *dialog, const QString &name)
    {
        QCoreApplication::processEvents();
        dialog->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    // Sends key events instead of setting the text, so validators and edit signals act as they do
    // for a user. Clearing first makes a second call replace the earlier entry.
    static void type(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

    // A row stored as the superuser, columns from a JSON object; its id.
    QString insertRow(const QString &table, QJsonObject row) const
    {
        // The row is a copy, so the caller's object stays as it was; a company_id given by the
        // caller would be overwritten.
        row.insert(QStringLiteral("company_id"), companyId);
        // The same list names the insert's target columns and the select's, which keeps the two in
        // step. For {"registration": "CA 777"} it is "company_id, registration". Columns left out
        // get their table defaults instead of null.
        const QString columns = row.keys().join(QStringLiteral(", "));
        // SQL cannot bind table or column names, so those are placed in the text and only the
        // row's values travel as $1.
        return QString::fromUtf8(superuserQuery(
            QStringLiteral("insert into public.%1 (%2) select %2 from json_populate_record(null::public.%1, $1::json) "
                           "returning id")
                .arg(table, columns)
                .toUtf8(),
            {QJsonDocument(row).toJson(QJsonDocument::Compact)}));
    }

    // Casts the value to text, so numbers are compared as strings such as "55.5". NULL comes back
    // as "<null>", which keeps it apart from an empty string.
    QString column(const QString &table, const QString &id, const QString &name) const
    {
        return QString::fromUtf8(
            superuserQuery(QStringLiteral("select coalesce(%1::text, '<null>') from public.%2 where id = $1").arg(name, table).toUtf8(),
                           {id.toUtf8()}));
    }

    // Filters by company because other tests store rows in the same tables.
    int countOf(const QString &table) const
    {
        return superuserQuery(QStringLiteral("select count(*) from public.%1 where company_id = $1").arg(table).toUtf8(),
                              {companyId.toUtf8()})
            .toInt();
    }

    static QString dayFromToday(int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

    VehicleCard *cardOf(FleetDashboardScreen *screen, const QString &registration) const
    {
        for (VehicleCard *card : screen->cards()) {
            if (card->view().registration == registration)
                return card;
        }
        return nullptr;
    }

    // Returns the first alert of the type, so a test that uses it should store just one vehicle
    // that raises that type.
    FleetAlertCard *alertOf(FleetDashboardScreen *screen, const QString &type) const
    {
        for (FleetAlertCard *card : screen->alertCards()) {
            if (card->alert().type == type)
                return card;
        }
        return nullptr;
    }

    // Waits for the count and for the end of loading together, so the cards are not read while a
    // reload is still running.
    bool waitForCards(FleetDashboardScreen *screen, qsizetype count) const
    {
        return QTest::qWaitFor([&] { return !screen->isLoading() && screen->cards().size() == count; }, 10000);
    }

    // Members are initialised in declaration order: the sign-up needs the session, and the company
    // lookup needs the signed-in owner. The view comes after the router it refers to.
    test::AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("fleet"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

TEST_F(FleetScreensTest, PicturesOfTheDashboardWithFiguresAlertsCardsAndFuelInTwoColumnsThenOne)
{
    const QString thabo = insertRow("team_members", {{"full_name", "Thabo Nkosi"}});
    // 12750 of 15000 leaves 2250 km before the service limit, and the alert count below shows that
    // this raises no alert.
    const QString hilux = insertRow("vehicles", {{"registration", "CA 100-001"}, {"make", "Toyota"}, {"model", "Hilux"},
                                                 {"vehicle_type", "Bakkie"}, {"odometer", 12750}, {"service_odo_limit", 15000},
                                                 {"assigned_driver_id", thabo}});
    insertRow("vehicles", {{"registration", "CA 200-002"}, {"make", "Isuzu"}, {"odometer", 88000},
                           {"license_expiry", dayFromToday(-7)}});
    insertRow("vehicles", {{"registration", "GP 300-003"}, {"make", "Nissan"}, {"model", "NP200"}, {"status", "in_service"},
                           {"next_service_due", dayFromToday(10)}});
    // A sold vehicle is included in the four vehicles and has a card, but is not counted as active
    // or in service.
    insertRow("vehicles", {{"registration", "ND 400-004"}, {"status", "sold"}});
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    insertRow("fleet_fuel_logs", {{"vehicle_id", hilux}, {"filled_at", now}, {"litres", 55.25}, {"total_cost", 1234.5},
                                  {"station_name", "Engen Rivonia"}, {"fuel_type", "diesel"}});
    // 1234.50 + 0.06 = 1234.56. The total shows the cents, while the monthly figure is rounded to
    // R1235.
    insertRow("fleet_fuel_logs", {{"vehicle_id", hilux}, {"filled_at", now}, {"litres", 40}, {"total_cost", 0.06}});
    // Stored with neither an end time nor a status, this is the one trip counted as active.
    insertRow("fleet_trips", {{"vehicle_id", hilux}, {"started_at", now}});

    auto *screen = open<FleetDashboardScreen>("/fleet");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->cards().size(), 4);
    EXPECT_EQ(screen->statText("Vehicles"), "4");
    // Four vehicles less the one in service and the one sold. CA 200-002 still counts although its
    // badge says ALERT.
    EXPECT_EQ(screen->statText("Active"), "2");
    EXPECT_EQ(screen->statText("In Service"), "1");
    EXPECT_EQ(screen->statText("Active Trips"), "1");
    EXPECT_EQ(screen->statText("Fuel (Month)"), "R1235");
    EXPECT_EQ(screen->statText("Alerts"), "2");
    EXPECT_EQ(screen->findChild<QLabel *>("fuelTotal")->text(), "Total: R1234.56");
    QStringList amounts;
    for (auto *label : screen->findChildren<QLabel *>("fuelAmount"))
        amounts << label->text();
    // A single amount is shown with a thousands separator, unlike the total above.
    EXPECT_TRUE(amounts.contains("R1,234.50")) << amounts.join(' ').toStdString();
    EXPECT_EQ(screen->findChild<QLabel *>("fuelDate")->text(), fleet_labels::shortDate(QDate::currentDate()));

    // Registration descending; the card's line, driver, badge and bar.
    EXPECT_EQ(screen->cards().front()->view().registration, "ND 400-004");
    VehicleCard *hiluxCard = cardOf(screen, "CA 100-001");
    ASSERT_NE(hiluxCard, nullptr);
    EXPECT_EQ(hiluxCard->vehicleLineText(), "Toyota Hilux · Bakkie");
    EXPECT_EQ(hiluxCard->driverText(), "Thabo Nkosi");
    EXPECT_EQ(hiluxCard->badgeText(), "ACTIVE");
    EXPECT_EQ(hiluxCard->assignText(), "Reassign");
    EXPECT_EQ(hiluxCard->serviceBarText(), "12750 / 15000 km");
    EXPECT_EQ(cardOf(screen, "CA 200-002")->badgeText(), "ALERT");
    EXPECT_EQ(cardOf(screen, "ND 400-004")->badgeText(), "SOLD");
    // This vehicle was stored without an odometer reading or a service limit, so there is nothing
    // to draw a bar from.
    EXPECT_EQ(cardOf(screen, "ND 400-004")->serviceBarText(), "");
    EXPECT_EQ(hiluxCard->cursor().shape(), Qt::PointingHandCursor);

    // Overdue first, then upcoming.
    const QList<FleetAlertCard *> alerts = screen->alertCards();
    ASSERT_EQ(alerts.size(), 2);
    FleetAlertCard *licence = alertOf(screen, "license_expiry");
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->titleText(), "CA 200-002 · Isuzu — License expiry");
    EXPECT_EQ(licence->dueText(), "OVERDUE — " + dayFromToday(-7) + " · 88000 km");
    EXPECT_EQ(licence->actionText(), "Update License");
    // No odometer was stored for this vehicle, and the line shows that as 0 km.
    EXPECT_EQ(alertOf(screen, "service_due")->dueText(), "Due: " + dayFromToday(10) + " · 0 km");

    QCoreApplication::processEvents();
    EXPECT_EQ(screen->columnCount(), 2);
    savePictures("fleet_dashboard");
    // Going narrow and then wide again checks that the columns are laid out anew in both
    // directions, not just at the first showing.
    view->resize(860, 920);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->columnCount(), 1);
    view->resize(1440, 920);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->columnCount(), 2);
}

TEST_F(FleetScreensTest, AddVehicleByTypingRefusesUnreadableNumbersAndStoresTheRow)
{
    auto *screen = open<FleetDashboardScreen>("/fleet");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->cards().isEmpty());
    bool emptyState = false;
    for (auto *label : screen->findChildren<QLabel *>())
        emptyState = emptyState || label->text() == "No vehicles yet";
    EXPECT_TRUE(emptyState);
    savePictures("fleet_dashboard_empty");

    // Ctrl+N opens the dialog; a blank registration does nothing.
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_N, Qt::ControlModifier);
    auto *dialog = waitForDialog<AddVehicleDialog>();
    ASSERT_NE(dialog, nullptr);
    // Spaces alone count as blank, because the registration is trimmed before it is used.
    type(dialog->field("registration"), "   ");
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Gives the dialog a chance to close or start saving, so the two checks below would notice if
    // it did.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(countOf("vehicles"), 0);

    // Letters in a number field are marked and keep the dialog open.
    type(dialog->field("registration"), "  CA 555-123 ");
    type(dialog->field("make"), "Toyota");
    type(dialog->field("odometer"), "abc");
    // A decimal comma is accepted: this field gets no error and is stored as 55.5.
    type(dialog->field("tank"), "55,5");
    type(dialog->field("year"), "20x4");
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    // Both unreadable fields are marked by the same click, so checking does not stop at the first
    // bad one.
    EXPECT_EQ(dialog->fieldError("odometer"), "Enter a whole number");
    EXPECT_EQ(dialog->fieldError("year"), "Enter a whole number");
    EXPECT_EQ(dialog->fieldError("tank"), "");
    saveDialog(dialog, "fleet_add_vehicle_marked.png");
    EXPECT_EQ(countOf("vehicles"), 0);

    // Spaces between digits are read as grouping, so this is stored as 120400.
    type(dialog->field("odometer"), "120 400");
    type(dialog->field("year"), "2021");
    type(dialog->field("serviceOdoLimit"), "150 000");
    // The entry at index 1 is the one stored as "petrol".
    dialog->fuelTypeBox()->setCurrentIndex(1);
    // Return in a field confirms the dialog just as the button does.
    QTest::keyClick(dialog->field("serviceOdoLimit"), Qt::Key_Return);
    // The card appears only after the row has been stored and the dashboard has loaded again, so
    // the id can be read from it.
    ASSERT_TRUE(waitForCards(screen, 1));
    const QString id = screen->cards().front()->view().id;
    EXPECT_EQ(column("vehicles", id, "registration"), "CA 555-123");
    EXPECT_EQ(column("vehicles", id, "make"), "Toyota");
    // A field left empty is stored as NULL, not as an empty string.
    EXPECT_EQ(column("vehicles", id, "model"), "<null>");
    EXPECT_EQ(column("vehicles", id, "odometer"), "120400");
    EXPECT_EQ(column("vehicles", id, "tank_capacity_litres"), "55.5");
    EXPECT_EQ(column("vehicles", id, "year"), "2021");
    EXPECT_EQ(column("vehicles", id, "service_odo_limit"), "150000");
    EXPECT_EQ(column("vehicles", id, "fuel_type"), "petrol");

    // F5 reloads.
    const int loads = screen->loadsStarted();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->loadsStarted() > loads && !screen->isLoading(); }, 10000));
}

TEST_F(FleetScreensTest, AssignAndUnassignByRightClickThenDeleteAfterConfirmation)
{
    const QString thabo = insertRow("team_members", {{"full_name", "Thabo Nkosi"}, {"role", "member"}});
    insertRow("team_members", {{"full_name", "Left Company"}, {"is_active", false}});
    const QString id = insertRow("vehicles", {{"registration", "CA 777"}});
    const QString busy = insertRow("vehicles", {{"registration", "GP 888"}});
    // This finished trip is the history that makes the later delete of GP 888 fail.
    insertRow("fleet_trips", {{"vehicle_id", busy}, {"started_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                              {"status", "completed"}});

    auto *screen = open<FleetDashboardScreen>("/fleet");
    ASSERT_NE(screen, nullptr);
    VehicleCard *card = cardOf(screen, "CA 777");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->assignText(), "Assign");

    // Built by hand, since a right click simulated with QTest does not bring a context menu event
    // with it.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 20), card->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(card, &rightClick);
    QMenu *menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    trigger(menu, "Assign driver");
    auto *dialog = waitForDialog<AssignDriverDialog>();
    ASSERT_NE(dialog, nullptr);
    // The row for removing a driver is offered only when the vehicle has one; it appears in the
    // second dialog below.
    EXPECT_EQ(dialog->findChild<QPushButton *>("unassignRow"), nullptr);
    const QList<QPushButton *> members = dialog->findChildren<QPushButton *>("memberRow");
    ASSERT_EQ(members.size(), 1) << "only active members are offered";
    // Clicking a member assigns at once; there is no separate confirm step.
    QTest::mouseClick(members.front(), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Driver assigned"));
    EXPECT_EQ(column("vehicles", id, "assigned_driver_id"), thabo);

    // The message can appear before the dashboard has finished reloading. The card is then looked
    // up anew, because a reload may replace the card objects.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 10000));
    card = cardOf(screen, "CA 777");
    EXPECT_EQ(card->assignText(), "Reassign");
    // The second way to the same menu: a left click on the spot that moreRect() gives in the
    // card's own coordinates.
    QTest::mouseClick(card, Qt::LeftButton, {}, card->moreRect().center());
    menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    trigger(menu, "Assign driver");
    dialog = waitForDialog<AssignDriverDialog>();
    ASSERT_NE(dialog, nullptr);
    saveDialog(dialog, "fleet_assign_driver.png");
    // The dialog marks the current driver through this property. With one active member, the first
    // row is the driver assigned above.
    EXPECT_TRUE(dialog->findChildren<QPushButton *>("memberRow").front()->property("selected").toBool());
    QTest::mouseClick(dialog->findChild<QPushButton *>("unassignRow"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Driver unassigned"));
    EXPECT_EQ(column("vehicles", id, "assigned_driver_id"), "<null>");

    // Delete on the focused card asks first; a vehicle with history is refused and stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 10000));
    // Set before the key press, so the confirmation finds its answer waiting instead of needing a
    // click.
    DialogAnswer::setNextAnswer(true);
    cardOf(screen, "GP 888")->setFocus();
    QTest::keyClick(cardOf(screen, "GP 888"), Qt::Key_Delete);
    ASSERT_TRUE(waitForMessageStarting("Delete failed: "));
    // The refusal has to leave the row in the table, not just the card on the screen.
    EXPECT_EQ(column("vehicles", busy, "registration"), "GP 888");

    // The previous answer was for one question, so each delete sets its own.
    DialogAnswer::setNextAnswer(false);
    QTest::keyClick(cardOf(screen, "CA 777"), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(column("vehicles", id, "registration"), "CA 777") << "Cancel deletes nothing";

    DialogAnswer::setNextAnswer(true);
    QTest::keyClick(cardOf(screen, "CA 777"), Qt::Key_Delete);
    ASSERT_TRUE(waitForCards(screen, 1));
    EXPECT_EQ(countOf("vehicles"), 1);
    EXPECT_EQ(screen->cards().front()->view().registration, "GP 888");
}

TEST_F(FleetScreensTest, BookAServiceAndRenewALicenceFromTheAlerts)
{
    // One vehicle raises a service alert and the other a licence alert, so each type finds exactly
    // one card.
    const QString serviced = insertRow("vehicles", {{"registration", "CA 10"}, {"make", "Toyota"},
                                                    {"next_service_due", dayFromToday(10)}});
    const QString licensed = insertRow("vehicles", {{"registration", "CA 20"}, {"license_expiry", dayFromToday(-3)}});

    auto *screen = open<FleetDashboardScreen>("/fleet");
    ASSERT_NE(screen, nullptr);
    FleetAlertCard *service = alertOf(screen, "service_due");
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->actionText(), "Book Service");
    // The action is clicked by its rectangle within the card, so the event goes to the card
    // itself.
    QTest::mouseClick(service, Qt::LeftButton, {}, service->actionRect().center());
    auto *booking = waitForDialog<ServiceBookingDialog>();
    ASSERT_NE(booking, nullptr);
    EXPECT_EQ(booking->findChild<QLabel *>("dueLine")->text(), "Service due: " + dayFromToday(10));
    EXPECT_EQ(booking->findChild<QLabel *>("sheetTitle")->text(), "CA 10 · Toyota");
    // The entry at index 1 is the one stored as "oil_change".
    booking->typeBox()->setCurrentIndex(1);
    // With the description emptied, the booking is stored with "Scheduled service" instead.
    booking->descriptionField()->clear();
    type(booking->vendorField(), "  Midas Sandton ");
    saveDialog(booking, "fleet_service_booking.png");
    QTest::mouseClick(booking->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Service booking created"));
    // The dialog does not hand back the new record's id, so it is found through the vehicle, which
    // has just this one booking.
    const QString record = QString::fromUtf8(superuserQuery(
        "select id from public.fleet_maintenance where vehicle_id = $1", {serviced.toUtf8()}));
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(column("fleet_maintenance", record, "status"), "booking");
    EXPECT_EQ(column("fleet_maintenance", record, "maintenance_type"), "oil_change");
    EXPECT_EQ(column("fleet_maintenance", record, "description"), "Scheduled service");
    EXPECT_EQ(column("fleet_maintenance", record, "vendor"), "Midas Sandton");
    // No date was picked in the dialog, so the column stays NULL.
    EXPECT_EQ(column("fleet_maintenance", record, "scheduled_date"), "<null>");

    // Booking reloads the dashboard, so the licence alert is looked up only once that has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 10000));
    FleetAlertCard *licence = alertOf(screen, "license_expiry");
    ASSERT_NE(licence, nullptr);
    QTest::mouseClick(licence, Qt::LeftButton, {}, licence->actionRect().center());
    auto *expiry = waitForDialog<ExpiryUpdateDialog>();
    ASSERT_NE(expiry, nullptr);
    EXPECT_EQ(expiry->findChild<QLabel *>("dueLine")->text(), "License Expiry OVERDUE — " + dayFromToday(-3));
    EXPECT_FALSE(expiry->confirmButton()->isEnabled()) << "no date picked yet";
    EXPECT_EQ(expiry->confirmButton()->text(), "Update License Expiry");
    QTest::mouseClick(expiry->dateButton(), Qt::LeftButton);
    auto *picker = waitForDialog<DatePickerDialog>();
    ASSERT_NE(picker, nullptr);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(picker->calendar()->minimumDate(), today);
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(today.year() + 10, 1, 1));
    EXPECT_EQ(picker->calendar()->selectedDate(), today.addDays(365));
    saveDialog(picker, "fleet_date_picker.png");
    // 400 days differs from the preselected 365, so the stored value proves that the picked date
    // was used and not the default.
    const QDate renewed = today.addDays(400);
    picker->calendar()->setSelectedDate(renewed);
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    // The button is enabled only once the picker has passed its date back, which may take a few
    // turns of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return expiry->confirmButton()->isEnabled(); }, 5000));
    EXPECT_EQ(expiry->dateButton()->text(), fleet_labels::dayMonthYear(renewed));
    saveDialog(expiry, "fleet_expiry_update.png");
    QTest::mouseClick(expiry->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("License Expiry updated"));
    EXPECT_EQ(column("vehicles", licensed, "license_expiry"), renewed.toString(Qt::ISODate));
    // A licence valid for another 400 days is no longer near its expiry, so the reload drops the
    // alert.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading() && alertOf(screen, "license_expiry") == nullptr; }, 10000));
}

TEST_F(FleetScreensTest, PicturesOfDriverTripsAndTheReportWhoseCsvReachesTheShareDialog)
{
    const QString thabo = insertRow("team_members", {{"full_name", "Thabo Nkosi"}});
    const QString hilux = insertRow("vehicles", {{"registration", "CA 123-456"}, {"make", "Toyota"}, {"model", "Hilux"},
                                                 {"vehicle_type", "bakkie"}, {"odometer", 120400},
                                                 {"last_service_date", "2025-03-05"}, {"assigned_driver_id", thabo}});
    // Chosen for the CSV: a comma inside the make, a model that begins with "=", and no type,
    // service date or odometer.
    insertRow("vehicles", {{"registration", "GP 9"}, {"make", "Mercedes, Benz"}, {"model", "=SUM(A1)"}});
    insertRow("fleet_trips", {{"vehicle_id", hilux}, {"driver_id", thabo}, {"started_at", "2025-03-05T12:07:00Z"},
                              {"ended_at", "2025-03-05T18:00:00Z"}, {"status", "completed"}, {"start_location", "Pretoria"},
                              {"end_location", "Durban"}, {"start_odometer", 950}, {"end_odometer", 987},
                              {"distance_km", 600.5}, {"fuel_used_litres", 12.345}, {"purpose", "Delivery"}});
    // It has an end time but no status and no locations. It is listed as "In Progress", so the
    // label follows the status and not the end time, and its title falls back to "Trip".
    insertRow("fleet_trips", {{"vehicle_id", hilux}, {"driver_id", thabo}, {"started_at", "2025-03-06T08:00:00Z"},
                              {"ended_at", "2025-03-06T09:00:00Z"}, {"fuel_used_litres", 0}});

    // The id is part of the path and the name a query value; %20 is decoded to a space for the
    // subtitle.
    auto *trips = open<FleetDriverTripsScreen>("/fleet/driver/" + thabo + "/trips?name=Thabo%20Nkosi");
    ASSERT_NE(trips, nullptr);
    EXPECT_EQ(trips->title(), "Trip History");
    EXPECT_EQ(trips->subtitle(), "Thabo Nkosi");
    const QList<QWidget *> cards = trips->tripCards();
    ASSERT_EQ(cards.size(), 2);
    QStringList titles;
    QStringList statuses;
    for (QWidget *card : cards) {
        titles << card->findChild<QLabel *>("tripTitle")->text();
        statuses << card->findChild<QLabel *>("tripStatus")->text();
    }
    // Looked up by content, so the order of the trip cards is not checked here.
    EXPECT_TRUE(titles.contains("Pretoria → Durban")) << titles.join('|').toStdString();
    EXPECT_TRUE(titles.contains("Trip"));
    EXPECT_TRUE(statuses.contains("In Progress"));
    EXPECT_TRUE(statuses.contains("Completed"));
    savePictures("fleet_driver_trips");

    auto *unnamed = open<FleetDriverTripsScreen>("/fleet/driver/" + thabo + "/trips");
    EXPECT_EQ(unnamed->subtitle(), "Driver");

    std::optional<ShareRequest> shared;
    // Stands in for the system's share dialog and only keeps the request. The lambda writes to the
    // local variable by reference, so it is removed again below while that variable still exists.
    // co_return makes it a coroutine that finishes at once.
    FileShareService::setShareSheet([&shared](ShareRequest request) -> QCoro::Task<> {
        shared = request;
        co_return;
    });
    auto *report = open<FleetReportByDriverScreen>("/fleet/report-by-driver");
    ASSERT_NE(report, nullptr);
    // The number in brackets is the group's vehicle count; a vehicle without a driver goes under
    // "Unassigned".
    EXPECT_EQ(report->groupTitles(), QStringList({"Thabo Nkosi (1)", "Unassigned (1)"}));
    EXPECT_TRUE(report->exportAction()->isEnabled());
    EXPECT_EQ(report->exportAction()->toolTip(), "Export CSV");
    for (auto *header : report->findChildren<QAbstractButton *>("groupHeader"))
        header->click();
    savePictures("fleet_report_by_driver");
    ASSERT_NE(report->exportButton(), nullptr);
    QTest::mouseClick(report->exportButton(), Qt::LeftButton);
    // Waits for the export to end as well as for the request, so the file is read only when the
    // screen has finished with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared.has_value() && !report->isExporting(); }, 10000));
    FileShareService::setShareSheet({});
    EXPECT_TRUE(shared->displayName.startsWith("fleet_report_by_driver_"));
    EXPECT_TRUE(shared->displayName.endsWith(".csv"));
    EXPECT_EQ(shared->subject, "Fleet report by driver");
    EXPECT_EQ(shared->text, "Fleet report exported");
    QFile file(shared->filePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The make with a comma is quoted, and the model gets a leading apostrophe so that a
    // spreadsheet reads it as text and not as a formula. The missing type and date stay blank,
    // while the missing odometer is written as 0.
    EXPECT_EQ(file.readAll().toStdString(),
              "Driver,Registration,Make,Model,Type,LastServiceDate,Odometer\n"
              "Thabo Nkosi,CA 123-456,Toyota,Hilux,bakkie,2025-03-05,120400\n"
              "Unassigned,GP 9,\"Mercedes, Benz\",'=SUM(A1),,,0\n");
}

TEST_F(FleetScreensTest, TheTimedReloadRunsOnlyWhileTheDashboardIsShown)
{
    // Set before open() creates the dashboard; at 30 ms the repeated loads come within a short
    // wait.
    FleetDashboardScreen::setRefreshIntervalForTesting(std::chrono::milliseconds(30));
    auto *screen = open<FleetDashboardScreen>("/fleet");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->refreshTimerActive());
    const int first = screen->loadsStarted();
    // Two further loads, because a single one would not show that the timer repeats: from a count
    // of 1 it waits for 3.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->loadsStarted() >= first + 2; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 10000));

    view->hide();
    // Checked without a wait, so the timer has to stop as part of the hiding itself; showing the
    // view must start it again just as directly.
    EXPECT_FALSE(screen->refreshTimerActive());

    view->show();
    EXPECT_TRUE(screen->refreshTimerActive());

    // Leaving the page takes the timer with it.
    QPointer<FleetDashboardScreen> gone(screen);
    appRouter->go("/fleet/report-by-driver");
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull() || !gone->refreshTimerActive(); }, 10000));
}

} // namespace
} // namespace kestrel
