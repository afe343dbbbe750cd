// The SARS tab's year-end dates and picker choices, and the change-password form's field rules.
#include "app/core/clock.h"
#include "app/home/settings/password_change_rules.h"
#include "app/home/settings/sars_texts.h"
#include "app/settings/company_settings.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Two hours ahead of UTC all year, so half past midnight here is still the day before in UTC.
const QTimeZone kJohannesburg("Africa/Johannesburg");

// Starts from default settings and changes only the year end and the reminder distance, so the
// cases depend on nothing else.
CompanySettings yearEnd(int month, int day, int reminderDays = 30)
{
    CompanySettings::Changes changes;
    changes.financialYearEndMonth = month;
    changes.financialYearEndDay = day;
    changes.sarsReminderDaysBefore = reminderDays;
    return CompanySettings().copyWith(changes);
}

// The clock is shared by the whole process. TearDown also takes back the fixed time that a test
// sets through Clock::setNow().
class SarsTextsTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setLocalZone(kJohannesburg); }
    void TearDown() override { Clock::reset(); }
};

// The reminder is 30 days before the year end: from 28 February that is 29 January, from 29
// February 30 January, and from 30 June 31 May.
TEST_F(SarsTextsTest, TheInformationBoxGivesTheNextYearEndAndItsReminder)
{
    const struct {
        int month, day;
        QDateTime now;
        const char *yearEnd;
        const char *reminder;
    } cases[] = {
        // The defaults: a year end already past this year moves to the next.
        {2, 28, QDateTime(QDate(2024, 3, 1), QTime(9, 0), kJohannesburg), "28 February 2025", "29 January 2025"},
        // A year end on today counts as this year's; today is the local day (still the 27th in UTC).
        {2, 28, QDateTime(QDate(2025, 2, 28), QTime(0, 30), kJohannesburg), "28 February 2025", "29 January 2025"},
        {2, 28, QDateTime(QDate(2025, 2, 28), QTime(23, 59), kJohannesburg), "28 February 2025", "29 January 2025"},
        {2, 28, QDateTime(QDate(2025, 3, 1), QTime(0, 30), kJohannesburg), "28 February 2026", "29 January 2026"},
        // Day 31 of February is the month's last day, leap years included.
        {2, 31, QDateTime(QDate(2023, 6, 15), QTime(12, 0), kJohannesburg), "29 February 2024", "30 January 2024"},
        {2, 31, QDateTime(QDate(2024, 6, 15), QTime(12, 0), kJohannesburg), "28 February 2025", "29 January 2025"},
        {6, 30, QDateTime(QDate(2025, 7, 1), QTime(0, 30), kJohannesburg), "30 June 2026", "31 May 2026"},
    };
    for (const auto &c : cases) {
        // The time is copied into the function, and it is set before today() is asked, because
        // today() gets the date from this clock.
        Clock::setNow([now = c.now] { return now; });
        const QStringList lines = SarsTexts::yearEndLines(yearEnd(c.month, c.day), SarsTexts::today());
        EXPECT_EQ(lines, (QStringList{QStringLiteral("Next financial year end: ") + c.yearEnd,
                                      QStringLiteral("SARS reminder date: ") + c.reminder}))
            << c.month << "/" << c.day << " at " << c.now.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(SarsTextsTest, ThePickersOfferTheirYearsAroundToday)
{
    // Statement years run from four years before today's year to one year after it.
    EXPECT_EQ(SarsTexts::statementYears(QDate(2024, 8, 1)), (QList<int>{2020, 2021, 2022, 2023, 2024, 2025}));

    // Financial years run from three before to three after. Day 31 is fitted to each year
    // separately, so the same setting gives the 29th in 2024 and the 28th in 2021 and 2027.
    const QList<QPair<int, QString>> choices = SarsTexts::financialYearChoices(yearEnd(2, 31), QDate(2024, 8, 1));
    ASSERT_EQ(choices.size(), 7);
    EXPECT_EQ(choices.first(), (QPair<int, QString>{2021, "FY ending 28 February 2021"}));
    EXPECT_EQ(choices.at(3), (QPair<int, QString>{2024, "FY ending 29 February 2024"}));
    EXPECT_EQ(choices.last(), (QPair<int, QString>{2027, "FY ending 28 February 2027"}));
    EXPECT_EQ(SarsTexts::longDate(QDate(2025, 3, 1)), "1 March 2025");
}

// A password made only of blanks counts as missing, whatever its length, while blanks beside other
// characters count: "abcdefg " is accepted with eight. "short7!" has seven and is refused. The
// confirmation has to match exactly, including case.
TEST(PasswordChangeRulesTest, EachFieldGetsItsMessage)
{
    // An empty text in the error columns means that the field has no error.
    const struct {
        const char *current, *next, *confirmation;
        const char *currentError, *nextError, *confirmationError;
    } cases[] = {
        {"", "", "", "Enter your current password", "Enter a new password", "Confirm your new password"},
        {"   ", "        ", " ", "Enter your current password", "Enter a new password", "Confirm your new password"},
        {"old-one", "short7!", "short7!", "", "Password must be at least 8 characters", ""},
        {"old-one", "long-enough", "long-enougH", "", "", "Passwords do not match"},
        // Taken as typed: blanks count as characters and are not trimmed away on either side.
        {"old-one", "abcdefg ", "abcdefg ", "", "", ""},
        {"old-one", "long-enough", "long-enough ", "", "", "Passwords do not match"},
        {" x ", "eight888", "eight888", "", "", ""},
    };
    for (const auto &c : cases) {
        const PasswordChangeErrors errors = checkPasswordChange(c.current, c.next, c.confirmation);
        EXPECT_EQ(errors.current, c.currentError) << c.current << "|" << c.next << "|" << c.confirmation;
        EXPECT_EQ(errors.next, c.nextError) << c.current << "|" << c.next << "|" << c.confirmation;
        EXPECT_EQ(errors.confirmation, c.confirmationError) << c.current << "|" << c.next << "|" << c.confirmation;
        // ok() has to be true exactly when all three messages are empty; the star reads the first
        // character, which is zero for an empty text.
        EXPECT_EQ(errors.ok(), !*c.currentError && !*c.nextError && !*c.confirmationError);
    }
}

} // namespace
} // namespace kestrel
