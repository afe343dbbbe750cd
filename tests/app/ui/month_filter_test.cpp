// The month filter of the document lists: stepping across years, the count pill, the calendar
// toggle, the month picker (answered while its question waits, or by a set next answer) and the
// calendar grid with its dots and day taps.
#include "app/core/clock.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/doc_mini_calendar.h"
#include "app/ui/doc_month_bar.h"
#include "app/ui/doc_month_picker_dialog.h"
#include "app/ui/kt_icon_button.h"
#include "tests/app/ui/theme_support.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace std::chrono_literals;
using kestrel::test::runTask;

namespace {

class MonthFilter : public ::testing::Test {
protected:
    MonthFilter()
    {
        AppTheme::apply(ThemePreset::all().first());
        setToday(QDate(2024, 7, 15));
    }
    ~MonthFilter() override
    {
        Clock::reset();
        DialogAnswer::setNextAnswer(std::nullopt);
    }

    static void setToday(const QDate &day)
    {
        Clock::setNow([day] { return QDateTime(day, QTime(10, 0)); });
    }
};

// Opens the picker from the bar, acts on it the way a user would, and waits for the question to end.
void pick(DocMonthBar &bar, const std::function<void(DocMonthPickerDialog &)> &act)
{
    QCoro::Task<> picking = bar.showPicker();
    auto *picker = test::shownDialog<DocMonthPickerDialog>();
    ASSERT_NE(picker, nullptr) << "no month picker was open";
    act(*picker);
    runTask(std::move(picking), 5s);
}

void click(QWidget &parent, const QString &name)
{
    auto *button = parent.findChild<QPushButton *>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

TEST_F(MonthFilter, StepsCarryAcrossTheYear)
{
    struct Row {
        QDate shown;
        QDate previous;
        QDate next;
    };
    for (const Row &row : {Row{{2025, 1, 1}, {2024, 12, 1}, {2025, 2, 1}}, Row{{2024, 12, 1}, {2024, 11, 1}, {2025, 1, 1}},
                           Row{{2024, 3, 31}, {2024, 2, 1}, {2024, 4, 1}}}) {
        QList<QDate> reported;
        DocMonthBar bar({.month = row.shown}, [&reported](QDate month) { reported << month; }, [] {});
        bar.show();
        QTest::mouseClick(bar.previousButton(), Qt::LeftButton);
        QTest::mouseClick(bar.nextButton(), Qt::LeftButton);
        EXPECT_EQ(reported, (QList<QDate>{row.previous, row.next})) << row.shown.toString().toStdString();
    }
    EXPECT_EQ(DocMonthBar::monthLabel(QDate(2025, 3, 1)), "March 2025");
}

TEST_F(MonthFilter, CountPillAndCalendarToggle)
{
    int toggles = 0;
    DocMonthBar bar({.month = QDate(2025, 3, 1)}, [](QDate) {}, [&toggles] { ++toggles; });
    bar.show();
    EXPECT_FALSE(bar.countPill()->isVisible());
    EXPECT_EQ(bar.calendarButton()->iconName(), "calendar_today");

    bar.setState({.month = QDate(2025, 3, 1), .calendarVisible = true, .count = 7});
    EXPECT_TRUE(bar.countPill()->isVisible());
    EXPECT_EQ(bar.countPill()->text(), "7");
    EXPECT_EQ(bar.calendarButton()->iconName(), "event");
    EXPECT_EQ(bar.calendarButton()->iconColour(), QColor(0x3B, 0x82, 0xF6));
    QTest::mouseClick(bar.calendarButton(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
}

TEST_F(MonthFilter, PickerOffersTheClocksYearsAndReportsOnlyAChosenMonth)
{
    QList<QDate> reported;
    QWidget screen;
    screen.resize(640, 200);
    auto *bar = new DocMonthBar({.month = QDate(2030, 3, 1), .count = 3},
                                [&reported](QDate month) { reported << month; }, [] {}, &screen);
    bar->resize(600, 48);
    screen.show();

    // The centre opens it. Offered years come from the clock; none is selected; March is
    // highlighted; June is taken.
    QTest::mouseClick(bar->centreButton(), Qt::LeftButton);
    auto *picker = test::shownDialog<DocMonthPickerDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->offeredYears(), (QList<int>{2023, 2024, 2025}));
    for (int year : picker->offeredYears())
        EXPECT_FALSE(picker->findChild<QPushButton *>(QStringLiteral("yearChip%1").arg(year))->property("selected").toBool());
    EXPECT_TRUE(picker->findChild<QPushButton *>("monthTile3")->property("selected").toBool());
    test::saveArtifact(*picker, "doc_month_picker.png");
    click(*picker, "monthTile6");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported, (QList<QDate>{QDate(2030, 6, 1)}));

    // A year chip changes only the picked year; the tile then chooses in that year.
    reported.clear();
    pick(*bar, [](DocMonthPickerDialog &shown) {
        click(shown, "yearChip2025");
        EXPECT_TRUE(shown.isVisible());
        EXPECT_TRUE(shown.findChild<QPushButton *>("yearChip2025")->property("selected").toBool());
        click(shown, "monthTile1");
    });
    EXPECT_EQ(reported, (QList<QDate>{QDate(2025, 1, 1)}));

    // Cancel and Esc choose nothing.
    reported.clear();
    pick(*bar, [](DocMonthPickerDialog &shown) { click(shown, "monthPickerCancel"); });
    pick(*bar, [](DocMonthPickerDialog &shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    EXPECT_TRUE(reported.isEmpty());

    // A set next answer stands in for the picker: reported as chosen, or nothing for no month.
    DialogAnswer::setNextAnswer(QDate(2031, 2, 1));
    QTest::mouseClick(bar->centreButton(), Qt::LeftButton);
    EXPECT_EQ(test::shownDialog<DocMonthPickerDialog>(), nullptr) << "never opened";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }));
    DialogAnswer::setNextAnswer(QDate());
    runTask(bar->showPicker(), 5s);
    EXPECT_EQ(reported, (QList<QDate>{QDate(2031, 2, 1)}));
}

TEST_F(MonthFilter, CalendarGridBeginsOnMonday)
{
    struct Row {
        QDate month;
        int blanks;
        int days;
        int rows;
    };
    for (const Row &row : {Row{{2025, 9, 1}, 0, 30, 5}, Row{{2024, 12, 1}, 6, 31, 6}, Row{{2024, 2, 1}, 3, 29, 5},
                           Row{{2025, 2, 1}, 5, 28, 5}}) {
        SCOPED_TRACE(row.month.toString().toStdString());
        EXPECT_EQ(DocMiniCalendar::leadingBlanks(row.month), row.blanks);
        EXPECT_EQ(DocMiniCalendar::daysInMonth(row.month), row.days);
        EXPECT_EQ(DocMiniCalendar::weekRows(row.month), row.rows);
    }

    // December 2024 begins on a Sunday: the 1st ends the first row and the sixth row holds the
    // 30th (Monday) and the 31st (Tuesday).
    DocMiniCalendar calendar(QDate(2024, 12, 1), {}, std::nullopt, [](std::optional<int>) {});
    calendar.resize(340, calendar.sizeHint().height());
    calendar.show();
    EXPECT_EQ(calendar.dayCellRect(1).left(), calendar.dayCellRect(8).left());
    EXPECT_GT(calendar.dayCellRect(1).left(), calendar.dayCellRect(7).left());
    EXPECT_EQ(calendar.dayCellRect(30).left(), calendar.dayCellRect(2).left());
    EXPECT_EQ(calendar.dayCellRect(31).left(), calendar.dayCellRect(3).left());
    EXPECT_EQ(calendar.dayCellRect(31).top(), calendar.dayCellRect(2).top() + 4 * calendar.dayCellRect(2).height());
    EXPECT_TRUE(calendar.dayCellRect(32).isNull());
}

TEST_F(MonthFilter, DotsTodayAndDayTaps)
{
    setToday(QDate(2025, 3, 12));
    const QColor paid(0x05, 0x96, 0x69);
    const QColor sent(0x0E, 0xA5, 0xE9);
    DocMiniCalendar::Dots dots{{4, {paid, sent, paid, sent, paid}}, {10, {sent}}};
    QList<std::optional<int>> taps;
    DocMiniCalendar calendar(QDate(2025, 3, 1), dots, 10, [&taps](std::optional<int> day) { taps << day; });
    calendar.resize(360, calendar.sizeHint().height());
    calendar.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(calendar.shownDots(4), (QList<QColor>{paid, sent, paid}));
    EXPECT_TRUE(calendar.shownDots(5).isEmpty());
    EXPECT_EQ(calendar.dayCellRect(5).height(), calendar.dayCellRect(4).height());
    EXPECT_TRUE(calendar.isToday(12));

    QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.dayCellRect(10).center());
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.dayCellRect(4).center());
    // The blank before the 1st (March 2025 starts on a Saturday) does not react.
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.dayCellRect(1).center() - QPoint(calendar.dayCellRect(1).width(), 0));
    EXPECT_EQ(taps, (QList<std::optional<int>>{std::nullopt, 4}));
    test::saveArtifact(calendar, "doc_mini_calendar.png");

    // Another month has no today.
    calendar.setState(QDate(2025, 4, 1), {}, std::nullopt);
    for (int day = 1; day <= 30; ++day)
        EXPECT_FALSE(calendar.isToday(day));
}
