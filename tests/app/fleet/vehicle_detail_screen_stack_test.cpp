// A vehicle's page in a router view against the shared stack: what the tables hold reaches its
// tabs and sheets, and its status and driver actions reach the tables.
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/fleet/fleet_inspection.h"
#include "app/fleet/fleet_dialogs.h"
#include "app/fleet/fleet_routes.h"
#include "app/fleet/maintenance/maintenance_tab.h"
#include "app/fleet/vehicle_detail/inspections_tab.h"
#include "app/fleet/vehicle_detail/vehicle_detail_screen.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;
using test::superuserQuery;

// A small drawn signature as PNG bytes.
QByteArray signaturePng()
{
    // The 80-pixel height matters: the inspection test expects the shown pixmap to be 80 high as
    // well. A new QImage holds undefined pixels, so it is filled before anything is drawn.
    QImage image(240, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkBlue, 3));
    painter.drawLine(10, 60, 70, 20);
    painter.drawLine(70, 20, 120, 60);
    painter.drawLine(120, 60, 220, 25);
    // The painter must let go of the image before it is saved, so that the strokes are finished
    // and nothing is still painting on it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each test gets a new owner and company from the member initialisers, fills the tables through
// insertRow, and then calls open, which loads the page from those rows. Rows added after open show
// up only once the page loads again.
class VehicleDetailScreenTest : public ::testing::Test {
protected:
    VehicleDetailScreenTest()
    {
        // The member initialisers have already signed the owner up when this body runs. Theme and
        // timing scale are process-wide settings; the destructor puts the scale back to 1.
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
    }
    ~VehicleDetailScreenTest() override
    {
        // The view was built on a reference to the router, so it goes first. Both go before the
        // timing scale is restored, so no page outlives the settings it ran under.
        view.reset();
        appRouter.reset();
        // The prepared answer is static state and would otherwise carry over into the next test.
        DialogAnswer::setNextAnswer(std::nullopt);
        UiTiming::setScale(1);
    }

    // The returned screen belongs to the view. A failed wait is recorded as a test failure but
    // does not stop the caller, and the result is null when the current page is no vehicle page,
    // so callers check it with ASSERT_NE.
    FleetVehicleDetailScreen *open(const QString &vehicleId)
    {
        const QString location = QStringLiteral("/fleet/vehicle/") + vehicleId;
        // The first call builds the router with the vehicle as its initial location; later calls
        // in the same test navigate that router, as the not-found test does for its second and
        // third id.
        if (!appRouter) {
            router::Router::Options options;
            options.routes = fleetRoutes();
            options.initialLocation = location;
            appRouter = std::make_unique<router::Router>(std::move(options));
            view = std::make_unique<RouterView>(*appRouter);
            view->resize(1440, 920);
            view->show();
            view->activateWindow();
            // Key clicks and focus checks depend on an active window, so the page is not used
            // before that.
            EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        } else {
            appRouter->go(location);
        }
        FleetVehicleDetailScreen *screen = nullptr;
        // The page is looked up again on each poll, because the wait runs the event loop and the
        // current page can change meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            screen = qobject_cast<FleetVehicleDetailScreen *>(view->currentPage());
            return screen && !screen->isLoading();
        }, 10000));
        return screen;
    }

    bool reloaded(FleetVehicleDetailScreen *screen, int before) const
    {
        // Both conditions are needed. With before = 1, an idle page still at 1 has not begun the
        // reload, and a page at 2 that is loading has not finished it; 2 and idle ends the wait.
        // The caller must read the count before it triggers the reload.
        return QTest::qWaitFor([&] { return screen->loadsStarted() > before && !screen->isLoading(); }, 10000);
    }

    QString messageBarText() const
    {
        // With no bar on show the text is empty, so a wait for a real message just goes on
        // polling.
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }

    bool waitForMessage(const QString &text)
    {
        // The whole text must match, so a bar still showing an earlier, different message does not
        // end the wait. On a timeout the text then on show is added to the failure.
        const bool seen = QTest::qWaitFor([&] { return messageBarText() == text; }, 10000);
        if (!seen)
            ADD_FAILURE() << "message bar shows " << messageBarText().toStdString();
        return seen;
    }

    // A resize re-flows the cards, whose new layout lands a turn of the event loop later.
    static void settle()
    {
        // Handling one round of events can post further layout requests, so a single pass may
        // leave cards at their old places. Three passes let such follow-ups land before the grab.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }

    void savePictures(const QString &name)
    {
        // The two widths cover both card layouts: two columns at 1440 and one at 860. The name
        // "vehicle_detail_info" gives vehicle_detail_info_1440.png and
        // vehicle_detail_info_860.png.
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            settle();
            view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        // Callers go on at the width open set, so the wide layout is restored after the last
        // picture.
        view->resize(1440, 920);
        QCoreApplication::processEvents();
    }

    QString insertRow(const QString &table, QJsonObject row) const
    {
        // The row is a copy, so the caller's object stays as it was. The company is set here for
        // each table, which ties the row to the owner signed up by the fixture.
        row.insert(QStringLiteral("company_id"), companyId);
        // The same column list serves the insert and the select. For {"registration": "CA 555"} it
        // is "company_id, registration", so a column left out gets the table's default instead of
        // the null json_populate_record would give it.
        const QString columns = row.keys().join(QStringLiteral(", "));
        return QString::fromUtf8(superuserQuery(
            QStringLiteral("insert into public.%1 (%2) select %2 from json_populate_record(null::public.%1, $1::json) "
                           "returning id")
                .arg(table, columns)
                .toUtf8(),
            {QJsonDocument(row).toJson(QJsonDocument::Compact)}));
    }

    QString column(const QString &table, const QString &id, const QString &name) const
    {
        // A null comes back as '<null>', which keeps it apart from an empty string. Table and
        // column names are spliced into the statement, so they must be plain literals from the
        // tests; the id goes in as a parameter.
        return QString::fromUtf8(
            superuserQuery(QStringLiteral("select coalesce(%1::text, '<null>') from public.%2 where id = $1").arg(name, table).toUtf8(),
                           {id.toUtf8()}));
    }

    // Expiry tones depend on the distance from today, so those dates are worked out at run time; a
    // fixed date would change tone as time passes.
    static QString dayFromToday(int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

    // The value label of the Info line with that label, or null.
    static QLabel *infoValue(FleetVehicleDetailScreen *screen, const QString &label)
    {
        // Rows are found by object name and then by an exact match on their rowLabel property. A
        // null result is itself useful: it shows that the page left the line out.
        for (QWidget *row : screen->findChildren<QWidget *>(QStringLiteral("infoRow"))) {
            if (row->property("rowLabel").toString() == label)
                return row->findChild<QLabel *>(QStringLiteral("rowValue"));
        }
        return nullptr;
    }

    static QWidget *infoCard(FleetVehicleDetailScreen *screen, const QString &titleStart)
    {
        // Matching the start lets a caller find a card whose title ends in a count, such as
        // "Recent Incidents (5)" by "Recent Incidents".
        for (QWidget *card : screen->infoCards()) {
            if (card->property("cardTitle").toString().startsWith(titleStart))
                return card;
        }
        return nullptr;
    }

    static QStringList texts(QWidget *parent, const QString &name)
    {
        // The list keeps the order in which findChildren returns the labels, so comparing it with
        // an expected list checks the order of the records as well as their texts.
        QStringList found;
        for (QLabel *label : parent->findChildren<QLabel *>(name))
            found << label->text();
        return found;
    }

    // Members are initialised in the order they are declared, and that order matters here: the
    // session must exist before the sign-up, and the company id is asked for on behalf of the
    // owner just signed up.
    test::AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("vehicle-detail"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    // Router and view stay null until the first call of open, so a test can insert its rows before
    // any page loads.
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

// One vehicle with rows in each related table feeds all five tabs. The test then walks them in
// order with the keyboard, so each step relies on the tab the previous one left current.
TEST_F(VehicleDetailScreenTest, PicturesOfEveryTabWithDatesIncidentsAndCardsInTwoColumnsThenOne)
{
    const QString thabo = insertRow("team_members", {{"full_name", "Thabo Nkosi"}});
    // The VIN is stored empty and the colour is not given at all, to tell an empty value from a
    // missing one. The three dates lie 0, 10 and 60 days ahead, one for each tone checked below.
    const QString id = insertRow("vehicles", {{"registration", "CA 100-001"}, {"make", "Toyota"}, {"model", "Hilux"},
                                              {"vehicle_type", "Bakkie"}, {"vin", ""}, {"odometer", 48250},
                                              {"service_odo_limit", 50000}, {"assigned_driver_id", thabo},
                                              {"fuel_type", "diesel"}, {"tank_capacity_litres", 80},
                                              {"license_expiry", dayFromToday(0)}, {"insurance_expiry", dayFromToday(10)},
                                              {"next_service_due", dayFromToday(60)}, {"last_service_date", "2025-03-05"}});
    for (int i = 1; i <= 5; ++i) {
        // At 23:30 UTC a conversion to a time zone ahead of UTC by half an hour or more would move
        // each incident to the next day, so the expected dates show that the stored day is used.
        insertRow("fleet_incidents", {{"vehicle_id", id}, {"incident_type", QStringLiteral("incident %1").arg(i)},
                                      {"occurred_at", QStringLiteral("2025-03-0%1T23:30:00+00:00").arg(i)}});
    }
    // The running trip has no places and no distance, which gives the "Start → ..." and "? km"
    // placeholders. It is the newer of the two, so it is listed first.
    insertRow("fleet_trips", {{"vehicle_id", id}, {"started_at", "2025-03-05T23:30:00+00:00"}, {"status", "in_progress"}});
    insertRow("fleet_trips", {{"vehicle_id", id}, {"started_at", "2025-03-04T08:00:00+00:00"}, {"status", "completed"},
                              {"start_location", "Depot"}, {"end_location", "Sandton"}, {"distance_km", 23.46},
                              {"purpose", "Delivery"}});
    insertRow("fleet_fuel_logs", {{"vehicle_id", id}, {"filled_at", "2025-03-03T10:00:00+00:00"}, {"litres", 45},
                                  {"total_cost", 812.5}, {"station_name", "Engen Rivonia"}, {"odometer_at_fill", 48100}});
    // Only the horn is given as failed, which is the "1 issue" expected on the Inspections tab.
    insertRow("fleet_inspections", {{"vehicle_id", id}, {"inspected_at", "2025-03-05T06:00:00+00:00"},
                                    {"inspection_type", "pre_trip"}, {"horn_ok", false}, {"overall_pass", false}});
    insertRow("fleet_maintenance", {{"vehicle_id", id}, {"maintenance_type", "service"}, {"description", "Major service"},
                                    {"scheduled_date", dayFromToday(14)}, {"cost", 4500}, {"vendor", "Hilux Centre"}});
    insertRow("fleet_maintenance", {{"vehicle_id", id}, {"maintenance_type", "oil_change"}, {"description", "Oil and filter"},
                                    {"scheduled_date", "2025-03-05"}, {"completed_date", "2025-03-05"}, {"cost", 1500},
                                    {"status", "completed"}});

    FleetVehicleDetailScreen *screen = open(id);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "CA 100-001 — Toyota — Hilux");
    EXPECT_EQ(screen->tabs()->count(), 5);
    EXPECT_EQ(screen->tabs()->currentIndex(), FleetVehicleDetailScreen::Info);

    // Details: an empty VIN still has its line; the odometer without grouping; the bar below the limit.
    EXPECT_EQ(infoValue(screen, "VIN")->text(), "");
    EXPECT_EQ(infoValue(screen, "Odometer")->text(), "48250 km");
    // No colour was inserted, so the line is missing altogether, unlike the empty VIN.
    EXPECT_EQ(infoValue(screen, "Colour"), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton *>("statusChip")->text(), "Available");
    EXPECT_EQ(infoValue(screen, "Service ODO limit")->text(), "50000 km");
    QWidget *bar = screen->findChild<QWidget *>("odoBar");
    ASSERT_NE(bar, nullptr);
    // 48250 of 50000 fills 0.965 of the bar, so the limit is not yet reached.
    EXPECT_DOUBLE_EQ(bar->property("fill").toDouble(), 48250.0 / 50000);
    EXPECT_FALSE(bar->property("reached").toBool());
    EXPECT_EQ(infoValue(screen, "Driver")->text(), "Thabo Nkosi");
    EXPECT_EQ(infoValue(screen, "Tank")->text(), "80.0 L");
    EXPECT_EQ(screen->findChild<KTButton *>("driverButton")->label(), "Change driver");

    // Compliance: today's expiry already red, ten days orange, two months plain; the stored day as is.
    const struct {
        const char *label;
        int days;
        // The tone is the colour the value label reports in its property; an empty string means
        // the plain text colour.
        QString tone;
    } dates[] = {{"License expiry", 0, "#dc2626"}, {"Insurance expiry", 10, "#ea580c"}, {"Next service due", 60, ""}};
    for (const auto &d : dates) {
        QLabel *value = infoValue(screen, d.label);
        ASSERT_NE(value, nullptr) << d.label;
        const QDate date = QDate::currentDate().addDays(d.days);
        // Day and month carry no leading zero: 5 March 2025 reads 5/3/2025.
        EXPECT_EQ(value->text(), QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year())) << d.label;
        EXPECT_EQ(value->property("tone").toString(), d.tone) << d.label;
    }
    EXPECT_EQ(infoValue(screen, "Last service")->text(), "5/3/2025");

    // Five incidents: the count, the three newest, their stored days.
    QWidget *incidents = infoCard(screen, "Recent Incidents");
    ASSERT_NE(incidents, nullptr);
    EXPECT_EQ(incidents->property("cardTitle").toString(), "Recent Incidents (5)");
    // The incidents were inserted oldest first, so this order comes from sorting by date. The
    // title counts all five while the card lists three.
    EXPECT_EQ(texts(incidents, "incidentType"), QStringList({"incident 5", "incident 4", "incident 3"}));
    EXPECT_EQ(texts(incidents, "incidentDate"), QStringList({"5/3/2025", "4/3/2025", "3/3/2025"}));

    QCoreApplication::processEvents();
    EXPECT_EQ(screen->infoColumnCount(), 2);
    savePictures("vehicle_detail_info");
    // savePictures went back to 1440, so the narrow width has to be set again before the single
    // column can be checked.
    view->resize(860, 920);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->infoColumnCount(), 1);
    view->resize(1440, 920);
    QCoreApplication::processEvents();

    // Ctrl+Tab walks the tabs; "Add Maintenance" stands at the bar only on Maintenance.
    view->activateWindow();
    // The key clicks below need an active window and the focus on the tabs, or the shortcuts would
    // not reach the page.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    screen->tabs()->setFocus();
    EXPECT_FALSE(screen->addMaintenanceButton()->isVisible());
    QTest::keyClick(screen->tabs(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(screen->tabs()->currentIndex(), FleetVehicleDetailScreen::Trips);
    EXPECT_EQ(texts(screen->tabs()->currentWidget(), "recordTitle"), QStringList({"Start → ...", "Depot → Sandton"}));
    // The distance 23.46 is rounded to one decimal, 23.5. The purpose is added only for the trip
    // that has one.
    EXPECT_EQ(texts(screen->tabs()->currentWidget(), "recordLine"),
              QStringList({"5/3/2025 · ? km", "4/3/2025 · 23.5 km · Delivery"}));
    EXPECT_EQ(texts(screen->tabs()->currentWidget(), "tripStatus"), QStringList({"in_progress", "completed"}));
    savePictures("vehicle_detail_trips");

    QTest::keyClick(screen->tabs(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(screen->tabs()->currentIndex(), FleetVehicleDetailScreen::Fuel);
    EXPECT_EQ(texts(screen->tabs()->currentWidget(), "recordLine"), QStringList({"R812.50 · Engen Rivonia · 3/3/2025"}));
    EXPECT_EQ(texts(screen->tabs()->currentWidget(), "fuelOdometer"), QStringList({"48100 km"}));
    savePictures("vehicle_detail_fuel");

    QTest::keyClick(screen->tabs(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(screen->tabs()->currentIndex(), FleetVehicleDetailScreen::Maintenance);
    EXPECT_TRUE(screen->addMaintenanceButton()->isVisible());
    EXPECT_EQ(screen->maintenanceTab()->records().size(), 2);
    QTest::keyClick(screen->tabs(), Qt::Key_N, Qt::ControlModifier);
    QDialog *form = nullptr;
    // The form may appear some turns after the key press, so it is looked up until it exists and
    // is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        form = qobject_cast<QDialog *>(screen->maintenanceTab()->openSheet());
        return form && form->isVisible();
    }, 5000)) << "Ctrl+N opens the add form";
    form->reject();
    // The form has to be gone before the walk goes on; window activation and tab focus are then
    // set again, since the form had taken them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->maintenanceTab()->openSheet() == nullptr; }, 5000));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    screen->tabs()->setFocus();
    savePictures("vehicle_detail_maintenance");

    QTest::keyClick(screen->tabs(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(screen->tabs()->currentIndex(), FleetVehicleDetailScreen::Inspections);
    EXPECT_FALSE(screen->addMaintenanceButton()->isVisible());
    QTest::keyClick(screen->tabs(), Qt::Key_N, Qt::ControlModifier);
    // Pending events are handled first, so that a form opened by mistake would have had its chance
    // to appear before the check for null.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->maintenanceTab()->openSheet(), nullptr) << "Ctrl+N adds only on the Maintenance tab";
    EXPECT_EQ(texts(screen->inspectionsTab(), "inspectionTitle"), QStringList({"pre trip inspection"}));
    EXPECT_EQ(texts(screen->inspectionsTab(), "inspectionLine"), QStringList({"5/3/2025 · 1 issue"}));
    EXPECT_EQ(texts(screen->inspectionsTab(), "inspectionResult"), QStringList({"FAIL"}));
    savePictures("vehicle_detail_inspections");
    // The fifth step from Info wraps round from the last tab to the first.
    QTest::keyClick(screen->tabs(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(screen->tabs()->currentIndex(), FleetVehicleDetailScreen::Info);

    // F5 reloads and keeps the tab.
    screen->tabs()->setCurrentIndex(FleetVehicleDetailScreen::Fuel);
    // The count is taken before F5, as reloaded needs it to tell the new load from the one already
    // finished.
    const int loads = screen->loadsStarted();
    QTest::keyClick(screen->tabs(), Qt::Key_F5);
    ASSERT_TRUE(reloaded(screen, loads));
    EXPECT_EQ(screen->tabs()->currentIndex(), FleetVehicleDetailScreen::Fuel);
}

// Four inspections are inserted oldest first and shown newest first. Card 0 is therefore 4 March,
// without a result, card 1 is 3 March, card 2 is 2 March, and card 3 is 1 March, the failed one.
TEST_F(VehicleDetailScreenTest, PicturesOfInspectionSheetsWithSignaturesAsStoredAndAnUnreadableOne)
{
    const QString id = insertRow("vehicles", {{"registration", "GP 300-003"}});
    // The same Base64 text is stored twice below, once behind a data link prefix and once bare, so
    // both forms can be compared.
    const QString body = QString::fromLatin1(signaturePng().toBase64());
    // Every item answered: those named failed, the rest passed.
    const auto answered = [](QJsonObject row, const QStringList &failed) {
        // Each checklist column is written explicitly, so no item is left to the table's default.
        // An item is true unless it is named in the failed list.
        for (const QString &item : FleetInspection::checklistColumns())
            row.insert(item, !failed.contains(item));
        return row;
    };
    // The text after the data link prefix is not Base64, so a signature is stored but cannot be
    // decoded.
    insertRow("fleet_inspections", answered({{"vehicle_id", id}, {"inspected_at", "2025-03-01T06:00:00+00:00"},
                                             {"overall_pass", false}, {"defects", "Cracked windscreen"},
                                             {"notes", "Booked for Monday"}, {"odometer", 48250},
                                             {"signature_base64", "data:image/png;base64,###"}},
                                            {"tyres_ok", "brakes_ok", "lights_ok", "horn_ok"}));
    insertRow("fleet_inspections", answered({{"vehicle_id", id}, {"inspected_at", "2025-03-02T06:00:00+00:00"},
                                             {"inspection_type", "post_trip"}, {"overall_pass", true},
                                             {"signature_base64", "data:image/png;base64," + body}, {"defects", ""}},
                                            {}));
    // A stored pass beside two failed items shows that the result and the issue count come from
    // different columns. The type is left out, yet the card is expected to read "pre trip
    // inspection".
    insertRow("fleet_inspections", answered({{"vehicle_id", id}, {"inspected_at", "2025-03-03T06:00:00+00:00"},
                                             {"overall_pass", true}, {"signature_base64", body}},
                                            {"horn_ok", "mirrors_ok"}));
    // No result and one unanswered item: neither passed nor failed.
    QJsonObject unanswered = answered({{"vehicle_id", id}, {"inspected_at", "2025-03-04T06:00:00+00:00"}}, {});
    // With the key gone, insertRow does not name the column, so no answer is written for the
    // brakes.
    unanswered.remove("brakes_ok");
    insertRow("fleet_inspections", unanswered);

    FleetVehicleDetailScreen *screen = open(id);
    ASSERT_NE(screen, nullptr);
    screen->tabs()->setCurrentIndex(FleetVehicleDetailScreen::Inspections);
    InspectionsTab *tab = screen->inspectionsTab();
    // The cards are used by index up to 3 from here on, so a wrong number must end the test.
    ASSERT_EQ(tab->cards().size(), 4);
    EXPECT_EQ(texts(tab, "inspectionResult"), QStringList({"Not recorded", "PASS", "PASS", "FAIL"}));
    EXPECT_EQ(texts(tab, "inspectionTitle"),
              QStringList({"pre trip inspection", "pre trip inspection", "post trip inspection", "pre trip inspection"}));
    QStringList lines = texts(tab, "inspectionLine");
    EXPECT_EQ(lines, QStringList({"4/3/2025 · 0 issues", "3/3/2025 · 2 issues", "2/3/2025 · 0 issues", "1/3/2025 · 4 issues"}));

    // Going by the counts checked below, the result property is 0 for a passed item, 1 for a
    // failed one and 2 for one without an answer.
    const auto checkResults = [](InspectionSheet *sheet) {
        QList<int> results;
        for (QWidget *row : sheet->findChildren<QWidget *>("checkRow"))
            results << row->property("result").toInt();
        return results;
    };
    const auto only = [](InspectionSheet *sheet, const QString &name) {
        QLabel *label = sheet->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    };

    // Arrow keys walk the cards and Enter opens one.
    tab->cards().at(0)->setFocus();
    QTest::keyClick(tab->cards().at(0), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab->cards().at(1)->hasFocus(); }, 2000));
    QTest::keyClick(tab->cards().at(1), Qt::Key_Return);
    ASSERT_NE(tab->openedSheet(), nullptr);
    EXPECT_EQ(tab->openedSheet()->findChild<QLabel *>("sheetLine")->text(), "3/3/2025 · Odometer N/A");
    tab->openedSheet()->close();
    // The tab must have let go of the closed sheet, or openedSheet could still return it after the
    // next click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->openedSheet() == nullptr; }, 5000));

    // A click on the card opens the sheet: modal, resizable, three quarters of the window high.
    QTest::mouseClick(tab->cards().at(3), Qt::LeftButton);
    InspectionSheet *sheet = tab->openedSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_TRUE(sheet->isModal());
    EXPECT_TRUE(sheet->isSizeGripEnabled());
    // The window is 920 high, and three quarters of that is 690.
    EXPECT_EQ(sheet->height(), 690);
    EXPECT_EQ(only(sheet, "sheetTitle"), "PRE TRIP INSPECTION");
    EXPECT_EQ(only(sheet, "resultPill"), "FAIL");
    EXPECT_EQ(only(sheet, "sheetLine"), "1/3/2025 · 48250 km");
    // The row names four failed items and answered fills in the rest, so the twelve rows split
    // into 4 failed and 8 passed.
    EXPECT_EQ(checkResults(sheet).count(1), 4);
    EXPECT_EQ(checkResults(sheet).count(0), 8);
    EXPECT_EQ(only(sheet, "failedItems"), "4 items failed");
    EXPECT_EQ(only(sheet, "defects"), "Cracked windscreen");
    EXPECT_EQ(only(sheet, "notes"), "Booked for Monday");
    // signatureShown has three states: true for a picture shown, false for a stored signature that
    // could not be read, and no value when none is stored, as the last sheet of this test shows.
    EXPECT_EQ(sheet->signatureShown(), false);
    EXPECT_EQ(only(sheet, "signatureUnreadable"), "Signature could not be shown");
    sheet->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath("vehicle_inspection_failed.png"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab->openedSheet() == nullptr; }, 5000)) << "Esc closes the sheet";

    // The data link and the bare Base64 show the same picture.
    QImage pictures[2];
    // Card 2 holds the data link and card 1 the bare Base64. Their pictures land in pictures[1]
    // and pictures[0].
    for (const qsizetype index : {qsizetype(2), qsizetype(1)}) {
        sheet = tab->openSheet(index);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_EQ(sheet->signatureShown(), true) << index;
        QLabel *image = sheet->findChild<QLabel *>("signatureImage");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixmap().height(), 80);
        pictures[index - 1] = image->pixmap().toImage();
        EXPECT_EQ(only(sheet, "notes"), "<none>");
        // Card 2 stores an empty defects text and card 1 none at all; neither gets a defects
        // label.
        EXPECT_EQ(only(sheet, "defects"), "<none>");
        QScrollBar *scroll = sheet->findChild<QScrollArea *>()->verticalScrollBar();
        // Scrolling to the end puts the lower part of the sheet into the saved picture.
        scroll->setValue(scroll->maximum());
        QCoreApplication::processEvents();
        sheet->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("vehicle_inspection_%1.png").arg(index)));
        sheet->close();
    }
    EXPECT_EQ(pictures[0], pictures[1]);

    // PASS stored beside two failed items; the sheet's box counts them.
    sheet = tab->openSheet(1);
    // The pill follows the stored result even where items failed, while the box counts the items
    // themselves.
    EXPECT_EQ(only(sheet, "resultPill"), "PASS");
    EXPECT_EQ(only(sheet, "failedItems"), "2 items failed");
    EXPECT_EQ(only(sheet, "sheetLine"), "3/3/2025 · Odometer N/A");
    sheet->close();

    // Unanswered items and result read "Not recorded" in grey, never as passed.
    sheet = tab->openSheet(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(only(sheet, "resultPill"), "Not recorded");
    // The brakes are the one item without an answer; the other eleven were stored as passed. It
    // does not count as failed either, so the box with failed items is missing.
    EXPECT_EQ(checkResults(sheet).count(2), 1);
    EXPECT_EQ(checkResults(sheet).count(0), 11);
    EXPECT_EQ(only(sheet, "failedItems"), "<none>");
    EXPECT_FALSE(sheet->signatureShown().has_value());
    sheet->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath("vehicle_inspection_not_recorded.png"));
    sheet->close();
}

// The row is changed behind the page's back before each tap, so what the page still remembers
// differs from the table and a write of more than the status would show.
TEST_F(VehicleDetailScreenTest, TheStatusToggleWritesTheStatusOnlyAndKeepsAnOdometerChangedMeanwhile)
{
    const QString id = insertRow("vehicles", {{"registration", "CA 777"}, {"odometer", 5000}, {"make", "Isuzu"}});
    FleetVehicleDetailScreen *screen = open(id);
    ASSERT_NE(screen, nullptr);
    // The vehicle is empty when none was found, so this must hold before it is read.
    ASSERT_TRUE(screen->vehicle());
    EXPECT_EQ(screen->vehicle()->odometer, 5000);

    // A driver's trip moves the odometer on while the page is open.
    superuserQuery("update public.vehicles set odometer = 7777, make = 'Isuzu D-Max' where id = $1", {id.toUtf8()});
    QTest::mouseClick(screen->findChild<QPushButton *>("statusChip"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Vehicle in service"));
    EXPECT_EQ(column("vehicles", id, "status"), "in_service");
    EXPECT_EQ(column("vehicles", id, "odometer"), "7777");
    EXPECT_EQ(column("vehicles", id, "make"), "Isuzu D-Max");
    EXPECT_EQ(screen->findChild<QPushButton *>("statusChip")->text(), "In Service");
    // The page also takes up the odometer changed meanwhile, so after the toggle it no longer
    // shows the values it was opened with.
    EXPECT_EQ(infoValue(screen, "Odometer")->text(), "7777 km");

    // Any status but "active" reads In Service, and a tap makes it available.
    superuserQuery("update public.vehicles set status = 'sold' where id = $1", {id.toUtf8()});
    // The changed status is not on the page until it reloads, and the count has to be read before
    // the click that starts the reload.
    int loads = screen->loadsStarted();
    screen->refreshAction()->click();
    ASSERT_TRUE(reloaded(screen, loads));
    EXPECT_EQ(screen->findChild<QPushButton *>("statusChip")->text(), "In Service");
    QTest::mouseClick(screen->findChild<QPushButton *>("statusChip"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Vehicle available"));
    // The toggle does not swap two fixed values: "active" becomes "in_service", and any other
    // status, here "sold", becomes "active".
    EXPECT_EQ(column("vehicles", id, "status"), "active");
    EXPECT_EQ(screen->findChild<QPushButton *>("statusChip")->text(), "Available");

    // A vehicle gone meanwhile: the write fails with the page's prefix and the page stays.
    superuserQuery("delete from public.vehicles where id = $1", {id.toUtf8()});
    QTest::mouseClick(screen->findChild<QPushButton *>("statusChip"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return messageBarText().startsWith("Failed: "); }, 10000)) << messageBarText().toStdString();
    // The chip keeps the last status that was really stored, since nothing was written.
    EXPECT_EQ(screen->findChild<QPushButton *>("statusChip")->text(), "Available");
}

// Both directions run on one open page, and each is checked in the table as well as through its
// message. The dialog offers to unassign only once a driver is set.
TEST_F(VehicleDetailScreenTest, DriverAssignedThenUnassignedFromTheInfoTab)
{
    const QString thabo = insertRow("team_members", {{"full_name", "Thabo Nkosi"}, {"role", "member"}});
    const QString id = insertRow("vehicles", {{"registration", "CA 555"}});
    FleetVehicleDetailScreen *screen = open(id);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(infoValue(screen, "Driver")->text(), "Unassigned");
    KTButton *button = screen->findChild<KTButton *>("driverButton");
    EXPECT_EQ(button->label(), "Assign driver");
    QTest::mouseClick(button, Qt::LeftButton);
    AssignDriverDialog *dialog = nullptr;
    // The dialog is a descendant of the view and may take a while to appear, so it is polled for
    // until it is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = view->findChild<AssignDriverDialog *>();
        return dialog && dialog->isVisible();
    }, 10000));
    EXPECT_EQ(dialog->windowTitle(), "Assign driver — CA 555");
    // With no driver assigned there is nothing to take away, so the row for it is missing.
    EXPECT_EQ(dialog->findChild<QPushButton *>("unassignRow"), nullptr);
    // findChild returns a single row, and the column check below confirms that it was Thabo's.
    QTest::mouseClick(dialog->findChild<QPushButton *>("memberRow"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Driver assigned successfully"));
    EXPECT_EQ(column("vehicles", id, "assigned_driver_id"), thabo);
    EXPECT_EQ(infoValue(screen, "Driver")->text(), "Thabo Nkosi");
    EXPECT_EQ(screen->findChild<KTButton *>("driverButton")->label(), "Change driver");

    // The button is looked up again, so the test does not rely on the earlier widget having
    // survived the page's update.
    QTest::mouseClick(screen->findChild<KTButton *>("driverButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = nullptr;
        // The first dialog may still be a child of the view after it has closed, so a plain
        // findChild could return it. Only a visible one is taken, and the pointer is cleared on
        // each poll.
        for (auto *candidate : view->findChildren<AssignDriverDialog *>())
            dialog = candidate->isVisible() ? candidate : dialog;
        return dialog != nullptr;
    }, 10000));
    QTest::mouseClick(dialog->findChild<QPushButton *>("unassignRow"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Driver unassigned"));
    // column turns a database null into this text, so the driver was cleared and not set to an
    // empty value.
    EXPECT_EQ(column("vehicles", id, "assigned_driver_id"), "<null>");
}

// Three kinds of id must end on the same page: a real vehicle of another company, a well-formed id
// that was never inserted, and a text that is no UUID.
TEST_F(VehicleDetailScreenTest, AnotherOwnersVehicleAndAnUnknownIdAreNotFound)
{
    const QString id = insertRow("vehicles", {{"registration", "CA 999"}});
    insertRow("fleet_trips", {{"vehicle_id", id}, {"started_at", "2025-03-05T08:00:00+00:00"}});
    // The second sign-up changes who is signed in, while companyId keeps the first owner's
    // company. The vehicle was inserted before and so belongs to the first one.
    session.signUpOwner(QStringLiteral("vehicle-detail-other"));
    // Without two different companies the vehicle would be the signed-in owner's own, and the loop
    // below would prove nothing.
    ASSERT_NE(*runTask(SupabaseService::getOrCreateCompanyId()), companyId);

    // The first id builds the router and the view; the other two navigate within them, so the page
    // must also handle a change from one missing vehicle to the next.
    for (const QString &vehicleId : {id, QStringLiteral("00000000-0000-4000-8000-000000000000"), QStringLiteral("not-a-uuid")}) {
        FleetVehicleDetailScreen *screen = open(vehicleId);
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->vehicle()) << vehicleId.toStdString();
        EXPECT_EQ(screen->title(), "Vehicle");
        QLabel *note = screen->findChild<QLabel *>("vehicleNotFound");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), "Vehicle not found");
        // The note takes the place of the tabs, so no empty tabs are offered for a vehicle that is
        // not there.
        EXPECT_FALSE(screen->tabs()->isVisible());
    }
    savePictures("vehicle_detail_not_found");
}

} // namespace
} // namespace kestrel
