// The maintenance tab and its sheets drawn from records in hand, without a backend: the groups and
// figures, the steps each status offers, and the edit form's start values.
#include "app/core/clock.h"
#include "app/fleet/maintenance/maintenance_card.h"
#include "app/fleet/maintenance/maintenance_form_dialog.h"
#include "app/fleet/maintenance/maintenance_status_dialog.h"
#include "app/fleet/maintenance/maintenance_tab.h"
#include "app/ui/app_theme.h"
#include "app/ui/labelled_field.h"
#include "app/ui/theme_preset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Record dates and the fixed clock use the same zone, so midnight in a record and midnight by the
// clock are the same instant.
const QTimeZone kJoburg("Africa/Johannesburg");
const QDate kToday(2027, 3, 15);

// Dates are given as days from today at local midnight, so day(-3) is 12 March and day(2) is 17
// March.
QDateTime day(int offset)
{
    return QDateTime(kToday.addDays(offset), QTime(0, 0), kJoburg);
}

// The id also serves as the description, so a failed comparison of ids names the record in words.
// The scheduled date is an optional offset because 0 already means today.
MaintenanceRecord recordOf(const QString &id, const QString &status, double cost = 0, std::optional<int> scheduled = {})
{
    MaintenanceRecord record;
    record.id = id;
    record.description = id;
    record.status = status;
    record.cost = cost;
    if (scheduled)
        record.scheduledDate = day(*scheduled);
    return record;
}

class MaintenanceTabTest : public ::testing::Test {
protected:
    MaintenanceTabTest()
    {
        AppTheme::apply(ThemePreset::all().front());
        Clock::setLocalZone(kJoburg);
        // Nine in the morning is past today's midnight, which is what makes a record scheduled for
        // day(0) overdue.
        Clock::setNow([] { return QDateTime(kToday, QTime(9, 0), kJoburg); });
        vehicle.id = QStringLiteral("v1");
        vehicle.registration = QStringLiteral("CA 1");
        vehicle.odometer = 81000;
        vehicle.serviceOdoLimit = 90000;
        vehicle.nextServiceDue = day(0);
    }
    ~MaintenanceTabTest() override { Clock::reset(); }

    // The search goes through the named cell first, because the label inside is called "value" in
    // more than one cell. The cell must be one the tab has drawn.
    static QString valueOf(const MaintenanceTab &tab, const char *cell)
    {
        return tab.findChild<QWidget *>(cell)->findChild<QLabel *>(QStringLiteral("value"))->text();
    }

    Vehicle vehicle;
};

TEST_F(MaintenanceTabTest, RecordsOfEveryStatusAreShownAndEveryCostCounts)
{
    MaintenanceTab tab(vehicle.id);
    tab.setRecords(vehicle, {recordOf("due today", "scheduled", 1499.5, 0), recordOf("older booking", "pending", 100),
                             recordOf("odd", "waiting_parts"), recordOf("done", "completed", 2000.25, -30),
                             recordOf("dropped", "cancelled", 50, -3), recordOf("at the shop", "in_service")});
    // The records go in with "at the shop" last, but it comes out fourth: open records come first
    // in the order given, then the closed ones. "waiting_parts" is no known step, yet it counts as
    // open, which makes the header's count 4.
    QStringList shown;
    for (MaintenanceCard *card : tab.cards())
        shown << card->record().id;
    EXPECT_EQ(shown, QStringList({"due today", "older booking", "odd", "at the shop", "done", "dropped"}));
    EXPECT_EQ(tab.findChild<QWidget *>("activeHeader")->findChild<QLabel *>("count")->text(), "4");
    EXPECT_EQ(tab.findChild<QWidget *>("historyHeader")->findChild<QLabel *>("count"), nullptr);
    // The sum is 1499.5 + 100 + 2000.25 + 50 = 3649.75, shown as R3650. Leaving out the cancelled
    // record would give R3600.
    EXPECT_EQ(valueOf(tab, "totalSpend"), "R3650");
    EXPECT_EQ(valueOf(tab, "nextDue"), "15/3/2027");
    // The vehicle has no last service date, and the completed record in hand does not fill the
    // gap.
    EXPECT_EQ(valueOf(tab, "lastService"), "—");
    EXPECT_EQ(tab.findChild<QLabel *>("odometerLine")->text(), "81000 / 90000 km");
    EXPECT_EQ(tab.findChild<QLabel *>("emptyText"), nullptr);

    // Scheduled today is overdue from midnight; a closed record never is.
    EXPECT_TRUE(tab.cards()[0]->overdue());
    // Cards 4 and 5 are the completed and the cancelled record, scheduled 30 and 3 days ago, so
    // only their status keeps them from being overdue.
    EXPECT_FALSE(tab.cards()[4]->overdue());
    EXPECT_FALSE(tab.cards()[5]->overdue());
    EXPECT_EQ(tab.cards()[0]->badgeTexts(), QStringList({"scheduled", "R1500", "15/3/2027"}));
    // A cost of zero and a missing date get no badge, which leaves the status alone, with its
    // underscore written as a space.
    EXPECT_EQ(tab.cards()[3]->badgeTexts(), QStringList({"in service"}));

    // Nothing loaded: the overview at R0 and the empty text, no groups; no limit, no odometer line.
    vehicle.serviceOdoLimit.reset();
    tab.setRecords(vehicle, {});
    // The same tab is filled a second time. findChild also finds hidden widgets, so the null
    // results below mean that the earlier groups have left the widget tree.
    EXPECT_EQ(valueOf(tab, "totalSpend"), "R0");
    EXPECT_NE(tab.findChild<QLabel *>("emptyText"), nullptr);
    EXPECT_EQ(tab.findChild<QWidget *>("activeHeader"), nullptr);
    EXPECT_EQ(tab.findChild<QLabel *>("odometerLine"), nullptr);
}

TEST_F(MaintenanceTabTest, TheStatusSheetOffersEachLaterStep)
{
    // Steps may be skipped, so "scheduled" offers all three later ones. "pending" lies outside the
    // flow and offers none, but it can still be cancelled; the two closed statuses cannot.
    const struct {
        const char *status;
        QStringList advance;
        bool cancellable;
        bool completedPanel;
    } cases[] = {
        {"scheduled", {"BOOKING", "IN SERVICE", "COMPLETED"}, true, false},
        {"booking", {"IN SERVICE", "COMPLETED"}, true, false},
        {"in_service", {"COMPLETED"}, true, false},
        {"completed", {}, false, true},
        {"cancelled", {}, false, false},
        {"pending", {}, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        MaintenanceStatusDialog sheet(recordOf("r", QString::fromLatin1(c.status)));
        QStringList texts;
        for (QPushButton *button : sheet.advanceButtons())
            texts << button->text();
        EXPECT_EQ(texts, c.advance);
        EXPECT_EQ(sheet.cancelRecordButton() != nullptr, c.cancellable);
        EXPECT_EQ(sheet.findChild<QLabel *>("completedPanel") != nullptr, c.completedPanel);
        EXPECT_NE(sheet.deleteButton(), nullptr);
        // The sheet shows a cost of zero as R0, where the card leaves that badge out.
        EXPECT_EQ(sheet.badgeTexts().front(), "R0");
    }
}

TEST_F(MaintenanceTabTest, TheEditFormStartsFromTheRecordAndSendsAnUnknownTypeBack)
{
    MaintenanceRecord record = recordOf("r", "scheduled", 1234.56, 2);
    record.maintenanceType = QStringLiteral("windscreen");
    record.odometerAtService = 123456;
    record.vendor = QStringLiteral("Glass Co");
    record.completedDate = day(-1);
    MaintenanceFormDialog form(record);
    EXPECT_EQ(form.windowTitle(), "Edit Maintenance Record");
    // The form works in whole amounts: 1234.56 is shown as 1235, and read() gives 1235 back even
    // if nobody touched the field.
    EXPECT_EQ(form.field("cost")->lineEdit()->text(), "1235");
    EXPECT_EQ(form.field("odometer")->lineEdit()->text(), "123456");
    // On an edit the switch starts off although a date is set, so saving does not ask for a new
    // next due date unless the user turns it on.
    EXPECT_FALSE(form.nextDueSwitch()->isChecked());
    const std::optional<MaintenanceFormInput> input = form.read();
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->maintenanceType, "windscreen");
    EXPECT_EQ(input->cost, 1235);
    // The stored midnight must be read in its own zone. In UTC it falls at 22:00 on 16 March, a
    // day too early.
    EXPECT_EQ(input->scheduledDate, kToday.addDays(2));
    EXPECT_EQ(input->completedDate, kToday.addDays(-1));
    EXPECT_EQ(input->vendor, "Glass Co");
    // A field left blank is read as no value, not as an empty text.
    EXPECT_FALSE(input->notes.has_value());

    // A new record's switch row shows once a date is chosen, and follows it.
    MaintenanceFormDialog add(std::nullopt);
    // The dialog is never shown, so isVisible() would be false throughout. isVisibleTo() tells
    // whether the row would appear if the dialog did.
    EXPECT_FALSE(add.findChild<QWidget *>("nextDueRow")->isVisibleTo(&add));
    add.setScheduledDate(QDate(2027, 3, 5));
    EXPECT_TRUE(add.findChild<QWidget *>("nextDueRow")->isVisibleTo(&add));
    EXPECT_EQ(add.findChild<QLabel *>("nextDueNote")->text(), "Sets dashboard alert to 5/3/2027");
    // For a new record, choosing a date turns the switch on by itself, unlike on an edit.
    EXPECT_TRUE(add.nextDueSwitch()->isChecked());
}

} // namespace
} // namespace kestrel
