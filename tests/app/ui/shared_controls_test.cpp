// The shared controls: the status table, the threshold bar, the delete confirmation and the answer a
// test sets in its place, buttons without an action, list rows, hover lift and the refresh action.
// Animations and press-and-hold run at UiTiming scale 0, so the tests wait for states, not times.
#include "app/core/app_exception.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_theme.h"
#include "app/ui/date_picker_dialog.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/kt_refresh_action.h"
#include "app/ui/kt_status_badge.h"
#include "app/ui/threshold_bar.h"
#include "app/ui/ui_timing.h"
#include "tests/app/ui/theme_support.h"
#include "tests/support/run_task.h"

#include <QCalendarWidget>
#include <QCoroTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace std::chrono_literals;
using kestrel::test::runTask;

namespace {

// Drives the shared controls through simulated clicks, keys and events and then reads back their
// colours, children or answers. The fixture puts the theme, the timing scale and the pending
// dialog answer into a known state around each test, since all three are global. Tests that open a
// dialog follow one order: start the question as a task, find the open dialog, act on it, then run
// the task to get the answer. The helpers reduce a colour to plain RGB and click a dialog's button
// by object name.
QRgb rgb(const QColor &colour)
{
    // QColor::rgb() sets the alpha byte to FF, so 0xFF059669 becomes 0x059669 and can be compared
    // with the six-digit values in the tables.
    return colour.rgb() & 0xFFFFFF;
}

class SharedControls : public ::testing::Test {
protected:
    SharedControls()
    {
        AppTheme::apply(ThemePreset::all().first());
        UiTiming::setScale(0);
    }
    // Runs even when an assertion ends a test early. It undoes a preset switched inside a test and
    // clears an unused next answer, which would otherwise answer the next test's first dialog.
    ~SharedControls() override
    {
        AppTheme::apply(ThemePreset::all().first());
        UiTiming::setScale(1);
        DialogAnswer::setNextAnswer(std::nullopt);
    }
};

} // namespace

TEST_F(SharedControls, StatusBadgesFollowTheStatusTable)
{
    struct Row {
        const char *status;
        const char *label;
        QRgb colour;
    };
    // The label is the key in capitals with underscores turned to spaces, while the colour depends
    // on the key itself. So on_hold and on hold both read ON HOLD, but the first gets 0xD97706 and
    // the second the muted 0x94A3B8.
    const Row rows[] = {
        {"draft", "DRAFT", 0x94A3B8},        {"sent", "SENT", 0x0EA5E9},
        {"accepted", "ACCEPTED", 0x059669},  {"declined", "DECLINED", 0xDC2626},
        {"invoiced", "INVOICED", 0x06B6D4},  {"paid", "PAID", 0x059669},
        {"overdue", "OVERDUE", 0xDC2626},    {"cancelled", "CANCELLED", 0x94A3B8},
        {"partly_paid", "PARTLY PAID", 0xD97706}, {"active", "ACTIVE", 0x059669},
        {"inactive", "INACTIVE", 0x94A3B8},  {"lead", "LEAD", 0x7C3AED},
        {"prospect", "PROSPECT", 0x2563EB},  {"planning", "PLANNING", 0x0EA5E9},
        {"on_hold", "ON HOLD", 0xD97706},    {"completed", "COMPLETED", 0x059669},
        {"open", "OPEN", 0x0EA5E9},          {"in_progress", "IN PROGRESS", 0xD97706},
        {"resolved", "RESOLVED", 0x059669},  {"closed", "CLOSED", 0x94A3B8},
        {"won", "WON", 0x059669},            {"lost", "LOST", 0x94A3B8},
        {"qualified", "QUALIFIED", 0x2563EB}, {"proposal", "PROPOSAL", 0xD97706},
        {"negotiation", "NEGOTIATION", 0xDC2626},
        // The lookup is exact: anything else is muted.
        {"Paid", "PAID", 0x94A3B8},          {"", "", 0x94A3B8},
        {"on hold", "ON HOLD", 0x94A3B8},    {"archived", "ARCHIVED", 0x94A3B8},
    };
    for (const Row &row : rows) {
        std::unique_ptr<KtStatusBadge> badge(KtStatusBadge::fromStatus(QString::fromLatin1(row.status)));
        EXPECT_EQ(badge->label(), row.label) << row.status;
        EXPECT_EQ(rgb(badge->colour()), row.colour) << row.status;
    }

    // "invoiced" is the accent of whichever preset is active.
    AppColors::setPreset(ThemePreset::fromId("ocean_blue"));
    EXPECT_EQ(rgb(KtStatusBadge::colourFor("invoiced")), 0x06B6D4u);
    // The same key is looked up again after the switch: its colour is read from the active preset
    // at the call, going from 0x06B6D4 to 0x818CF8.
    AppColors::setPreset(ThemePreset::fromId("indigo_elite"));
    EXPECT_EQ(rgb(KtStatusBadge::colourFor("invoiced")), 0x818CF8u);
}

TEST_F(SharedControls, ThresholdBarTurnsRedOnlyAboveEightyPercent)
{
    struct Row {
        double value;
        bool red;
        double fill;
    };
    // 0.8 itself stays grey and 0.81 is red, so the limit is exclusive. The fill is held between 0
    // and 1: 1.4 fills 1.0 and still counts as red, and -0.2 fills 0.
    for (const Row &row : {Row{0.8, false, 0.8}, Row{0.81, true, 0.81}, Row{1.4, true, 1.0}, Row{-0.2, false, 0.0},
                           Row{0.0, false, 0.0}}) {
        ThresholdBar bar(row.value, "Turnover vs R2.3M VAT Limit", "R1.0M");
        bar.resize(400, 40);
        bar.show();
        QCoreApplication::processEvents();
        auto *valueLabel = bar.findChild<QLabel *>("thresholdValue");
        ASSERT_NE(valueLabel, nullptr);
        const QRgb expected = row.red ? 0xDC2626 : 0x475569;
        EXPECT_EQ(rgb(valueLabel->palette().color(QPalette::WindowText)), expected) << row.value;
        EXPECT_DOUBLE_EQ(bar.fill(), row.fill) << row.value;
    }

    // A new value moves the label across the line both ways.
    ThresholdBar bar(0.5, "Turnover", "50%");
    bar.show();
    auto *valueLabel = bar.findChild<QLabel *>("thresholdValue");
    // The label found above is read again after each call, so setValue has to recolour that same
    // label, not replace it.
    bar.setValue(0.95, "95%");
    EXPECT_EQ(rgb(valueLabel->palette().color(QPalette::WindowText)), 0xDC2626u);
    bar.setValue(0.3, "30%");
    EXPECT_EQ(rgb(valueLabel->palette().color(QPalette::WindowText)), 0x475569u);
}

namespace {

// ASSERT_NE returns only from this helper. If the button is missing, the caller goes on with an
// unanswered dialog, and runTask is then left waiting on its time limit.
void click(DeleteConfirmationDialog &dialog, const char *name)
{
    auto *button = dialog.findChild<QPushButton *>(name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

TEST_F(SharedControls, DeleteConfirmationAnswersTrueOnlyForDelete)
{
    QWidget screen;
    screen.resize(600, 400);
    screen.show();
    const QString title = "Delete Quote";
    const QString message = "Delete Q-2025-0001? This cannot be undone.";

    // Four ways to end the dialog: its two buttons, Escape and closing the window. The names also
    // decide the expected result, because the loop compares them with "Delete", so renaming that
    // entry would change what the test expects.
    const std::pair<const char *, std::function<void(DeleteConfirmationDialog &)>> cases[] = {
        {"Delete", [](DeleteConfirmationDialog &dialog) {
             test::saveArtifact(dialog, "delete_confirmation_dialog.png");
             EXPECT_NE(dialog.findChild<QLabel *>("deleteDialogMessage"), nullptr);
             click(dialog, "deleteDialogDelete");
         }},
        {"Cancel", [](DeleteConfirmationDialog &dialog) { click(dialog, "deleteDialogCancel"); }},
        {"Escape", [](DeleteConfirmationDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"closed", [](DeleteConfirmationDialog &dialog) { dialog.close(); }},
    };
    for (const auto &[name, answer] : cases) {
        // The dialog is open once the question waits, so the test answers it the way a user would.
        QCoro::Task<bool> asking = showDeleteConfirmationDialog(&screen, title, message);
        auto *dialog = test::shownDialog<DeleteConfirmationDialog>();
        ASSERT_NE(dialog, nullptr) << name;
        answer(*dialog);
        EXPECT_EQ(runTask(std::move(asking), 5s), std::string(name) == "Delete") << name;
    }

    // The screen going away while the question is open answers no.
    auto *doomed = new QWidget;
    doomed->show();
    QCoro::Task<bool> asking = showDeleteConfirmationDialog(doomed, title, message);
    // Without this check a question that never opened could also answer false and pass.
    ASSERT_NE(test::shownDialog<DeleteConfirmationDialog>(), nullptr);
    // The task is still waiting when its screen is deleted, so the deletion itself has to end the
    // wait with false.
    delete doomed;
    EXPECT_FALSE(runTask(std::move(asking), 5s));
}

TEST_F(SharedControls, DatePickerTakesTheHighlightedDayInItsRangeAndNothingOnCancel)
{
    QWidget screen;
    screen.resize(600, 400);
    screen.show();
    const QDate first(2020, 1, 1), last(2030, 1, 1);
    struct Case {
        const char *name;
        QDate initial;
        std::function<void(DatePickerDialog &)> answer;
        std::optional<QDate> expected;
    };
    // Enter accepts the day highlighted in the calendar, whether the calendar or the dialog gets
    // the key. A start day past the last one is pulled back to it: 1 June 2031 becomes 1 January
    // 2030. Escape gives nullopt, which differs from any date.
    const Case cases[] = {
        {"Enter", QDate(2025, 3, 5), [](DatePickerDialog &d) { QTest::keyClick(d.calendar(), Qt::Key_Return); },
         QDate(2025, 3, 5)},
        {"a day after the last is the last", QDate(2031, 6, 1),
         [](DatePickerDialog &d) { QTest::keyClick(d.calendar(), Qt::Key_Return); }, last},
        {"another day, then Enter on the dialog", QDate(2025, 3, 5),
         [](DatePickerDialog &d) {
             d.calendar()->setSelectedDate(QDate(2025, 3, 6));
             QTest::keyClick(&d, Qt::Key_Return);
         },
         QDate(2025, 3, 6)},
        {"Escape", QDate(2025, 3, 5), [](DatePickerDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QCoro::Task<std::optional<QDate>> asking = DatePickerDialog::pick(&screen, "Job Date", first, c.initial, last);
        auto *dialog = test::shownDialog<DatePickerDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->calendar()->locale().language(), QLocale::English);
        c.answer(*dialog);
        EXPECT_EQ(runTask(std::move(asking), 5s), c.expected);
    }
}

TEST_F(SharedControls, ASetNextAnswerStandsInForOneQuestionWithoutOpeningIt)
{
    QWidget screen;
    screen.show();
    // Both values are tried because a set false must count as an answer and not as no answer being
    // set.
    for (const bool next : {true, false}) {
        DialogAnswer::setNextAnswer(next);
        EXPECT_EQ(runTask(showDeleteConfirmationDialog(&screen, "Delete Quote", "Delete it?"), 5s), next);
        EXPECT_TRUE(screen.findChildren<DeleteConfirmationDialog *>().isEmpty()) << "never opened";
    }

    // Taken once: the next question opens the dialog again.
    DialogAnswer::setNextAnswer(true);
    runTask(showDeleteConfirmationDialog(&screen, "Delete Quote", "Delete it?"), 5s);
    QCoro::Task<bool> asking = showDeleteConfirmationDialog(&screen, "Delete Quote", "Delete it?");
    auto *dialog = test::shownDialog<DeleteConfirmationDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_FALSE(runTask(std::move(asking), 5s));
}

TEST_F(SharedControls, AButtonWithoutAnActionIsInert)
{
    int presses = 0;
    KTButton button("Save", {.icon = "save"});
    // A fixed size puts the sampled point at x 6, y 44 / 2 = 22, on the box's fill and clear of
    // the icon and label.
    button.resize(160, 44);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(button.isEnabled());
    // The disabled filled box is borderSubtle.
    EXPECT_EQ(rgb(test::paintedAt(button, QPoint(6, button.height() / 2))), 0xE2E8F0u);

    // Giving the existing button an action is enough to enable it, which changes its fill from
    // 0xE2E8F0 to 0x3B82F6.
    button.setAction([&presses] { ++presses; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(rgb(test::paintedAt(button, QPoint(6, button.height() / 2))), 0x3B82F6u);
}

TEST_F(SharedControls, ListCardShowsTheTrailingControlOverTheTextAndReportsTapAndLongPress)
{
    int taps = 0;
    int longPresses = 0;
    KtListCardOptions options;
    options.trailingText = "R1,250.00";
    // Both trailing options are set on purpose: the widget wins, so no label named
    // ktListCardTrailing is made.
    options.trailing = KtStatusBadge::fromStatus("paid");
    options.onTap = [&taps] { ++taps; };
    options.onLongPress = [&longPresses] { ++longPresses; };
    KtListCard card("INV-2025-0001", "Acme Trading", std::move(options));
    card.resize(420, 80);
    card.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(card.findChild<QLabel *>("ktListCardTrailing"), nullptr);

    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_EQ(taps, 1);
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(100, 40));
    // The button stays down while the event loop runs, which lets the long press be recognised.
    // The release that follows must then not be counted as a tap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return longPresses == 1; }));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_EQ(longPresses, 1);
    EXPECT_EQ(taps, 1) << "a long press is not also a tap";

    KtListCardOptions textOnly;
    textOnly.trailingText = "R99.00";
    KtListCard plain("Title", "Subtitle", std::move(textOnly));
    auto *trailing = plain.findChild<QLabel *>("ktListCardTrailing");
    ASSERT_NE(trailing, nullptr);
    EXPECT_EQ(trailing->text(), "R99.00");
}

TEST_F(SharedControls, OnlyACardWithATapActionLiftsOnHover)
{
    KTCard still(new QLabel("No action"));
    KTCardOptions withTap;
    withTap.onTap = [] {};
    KTCard tappable(new QLabel("Tap me"), withTap);
    for (KTCard *card : {&still, &tappable}) {
        card->resize(240, 120);
        card->show();
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
        QCoreApplication::sendEvent(card, &enter);
    }
    // Waiting for the tappable card first gives the other card the same time to move, so its
    // offset of 0 below means it does not lift at all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tappable.liftOffset() == 3.0; }));
    EXPECT_EQ(still.liftOffset(), 0);
    EXPECT_EQ(still.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(tappable.cursor().shape(), Qt::PointingHandCursor);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tappable, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tappable.liftOffset() == 0; }));
}

TEST_F(SharedControls, EmptyStateShowsItsButtonOnlyWithLabelAndAction)
{
    int added = 0;
    KtEmptyState both(
        {.icon = "receipt_long", .title = "No quotes yet", .actionLabel = "New Quote", .action = [&added] { ++added; }});
    KtEmptyState labelOnly({.icon = "receipt_long", .title = "No quotes yet", .actionLabel = "New Quote"});
    KtEmptyState actionOnly({.icon = "receipt_long", .title = "No quotes yet", .action = [] {}});
    auto *button = both.findChild<QPushButton *>("ktEmptyStateAction");
    ASSERT_NE(button, nullptr);
    both.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(added, 1);
    // findChild also finds hidden children, so null means the button was never made, not merely
    // hidden.
    EXPECT_EQ(labelOnly.findChild<QPushButton *>("ktEmptyStateAction"), nullptr);
    EXPECT_EQ(actionOnly.findChild<QPushButton *>("ktEmptyStateAction"), nullptr);
}

TEST_F(SharedControls, RefreshRunsOnceAtATimeAndClearsBusyOnFailure)
{
    int runs = 0;
    bool fail = false;
    KtRefreshAction action([&]() -> QCoro::Task<> {
        ++runs;
        // The pause keeps the first run unfinished while the second click arrives. That click is
        // ignored, not queued, so runs is still 1 when busy clears.
        co_await QCoro::sleepFor(80ms);
        if (fail)
            throw AppException("Network down");
    });
    action.show();
    QTest::mouseClick(&action, Qt::LeftButton);
    EXPECT_TRUE(action.isBusy());
    QTest::mouseClick(&action, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !action.isBusy(); }));
    EXPECT_EQ(runs, 1);

    fail = true;
    // A caller that awaits refresh() gets the exception itself, and busy must be cleared on that
    // path too or later refreshes would be ignored.
    EXPECT_THROW(runTask(action.refresh(), 5s), AppException);
    EXPECT_FALSE(action.isBusy());
    EXPECT_EQ(runs, 2);
}

TEST_F(SharedControls, APressedRefreshThatFailsTellsTheUser)
{
    // Declared before the action, so it is destroyed after it. In the other order the window would
    // delete a child that lives on the stack.
    QWidget window;
    window.resize(400, 300);
    KtRefreshAction action([]() -> QCoro::Task<> {
        // Even a pause of 0 ms suspends the coroutine, so the failure comes after the click has
        // returned. No caller is left to catch it, and the message bar shows the error's text
        // instead.
        co_await QCoro::sleepFor(0ms);
        throw AppException("Quotes could not be loaded");
    }, QStringLiteral("Refresh"), &window);
    window.show();
    QTest::mouseClick(&action, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return KtMessageBar::current(&window) != nullptr; }));
    EXPECT_EQ(KtMessageBar::current(&window)->text(), QStringLiteral("Quotes could not be loaded"));
    EXPECT_EQ(KtMessageBar::current(&window)->tone(), KtMessageBar::Tone::Error);
    EXPECT_FALSE(action.isBusy());
}
