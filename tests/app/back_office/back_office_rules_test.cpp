// The back office's rules: VAT inside an expense, its stored day, when a salary is due, pay day
// ordinals, member initials and update columns, and the ownership register's figures.
#include "app/back_office/compliance/document_size.h"
#include "app/back_office/compliance/shareholder.h"
#include "app/back_office/expenses/expense.h"
#include "app/back_office/hr_service.h"
#include "app/back_office/team/payroll.h"
#include "app/back_office/team/team_member.h"
#include "app/core/clock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

TEST(ExpenseRules, VatIsTheFifteenPercentInsideTheAmountOnlyWhenClaimable)
{
    // The amount already includes the VAT: 115 is 100 net plus 15, so the VAT part is amount * 15
    // / 115, not 15 % of the whole amount.
    EXPECT_EQ(Expense::vatFor(115, true), 15.0);
    EXPECT_EQ(Expense::vatFor(115, false), 0.0);
    // 230 * 15 is 3450, and 3450 / 115 is 30 without a remainder. Dividing 15 by 115 first would
    // bring in a rounded fraction, and EXPECT_EQ compares doubles exactly.
    EXPECT_EQ(Expense::vatFor(230, true), 30.0) << "multiplied before dividing: exactly 30";
    EXPECT_EQ(Expense::vatFor(100, true), 15.0 * 100 / 115) << "full precision, never rounded to cents";
}

TEST(ExpenseRules, TheStoredDayIsTheLocalCalendarDay)
{
    const QTimeZone johannesburg("Africa/Johannesburg");
    // The zone is set through a static call and outlasts the test body, so it is reset at the end.
    // A failed EXPECT does not leave the test early, so the reset still runs after one.
    Clock::setLocalZone(johannesburg);
    const QDateTime lateEvening(QDate(2025, 1, 5), QTime(23, 30), johannesburg);
    EXPECT_EQ(Expense::dayText(lateEvening), "2025-01-05");
    EXPECT_EQ(Expense::dayText(lateEvening.toUTC()), "2025-01-05") << "the same moment written in UTC";

    Expense e;
    e.companyId = "c-1";
    e.description = "Fuel";
    e.date = lateEvening;
    QJsonObject row = e.toRow();
    EXPECT_EQ(row.value("date").toString(), "2025-01-05");
    EXPECT_FALSE(row.contains("receipt_url")) << "an update must never clear a stored receipt";

    // The row from toRow is turned into one that has an id, lacks vat_claimable and holds a null
    // vat_amount. Reading it must give false and 0.0 instead of failing.
    row.insert("id", "e-1");
    row.remove("vat_claimable");
    row.insert("vat_amount", QJsonValue::Null);
    const Expense read = Expense::fromRow(row);
    // The stored text holds a day and no time, so 23:30 comes back as midnight of that day in the
    // local zone.
    EXPECT_EQ(read.date, QDateTime(QDate(2025, 1, 5), QTime(0, 0), johannesburg));
    EXPECT_FALSE(read.vatClaimable);
    EXPECT_EQ(read.vatAmount, 0.0);
    Clock::reset();
}

TEST(PayrollRules, DueFromTodayToTheWindowsEndWithinTheMonth)
{
    // A pay day beyond the month's end moves to its last day, and the distance from today must lie
    // between 0 and the window. For 27 Feb 2025 and pay day 31 that is 28 - 27 = 1, within 3, so
    // due. For 28 Feb 2024 it is 29 - 28 = 1, beyond a window of 0. From 30 April, pay day 1 is a
    // day away but in the next month, so not due. The last row's window of 31 shows that without a
    // pay day the width does not matter.
    const struct {
        const char *what;
        QDate today;
        std::optional<int> payDate;
        std::optional<double> salary;
        bool active;
        int days;
        bool due;
    } cases[] = {
        {"pay day 31 falls on 28 Feb in a common year", QDate(2025, 2, 27), 31, 9000, true, 3, true},
        {"and is due on that day for a window of 0", QDate(2025, 2, 28), 31, 9000, true, 0, true},
        {"in a leap year it is the 29th", QDate(2024, 2, 28), 31, 9000, true, 0, false},
        {"no wrap into next month", QDate(2025, 4, 30), 1, 9000, true, 3, false},
        {"pay day 31 is the 30th of April, 29 days off", QDate(2025, 4, 1), 31, 9000, true, 3, false},
        {"three days before the 30th", QDate(2025, 4, 27), 31, 9000, true, 3, true},
        {"a pay day already past", QDate(2025, 4, 16), 15, 9000, true, 3, false},
        {"salary 0", QDate(2025, 6, 15), 15, 0, true, 3, false},
        {"no salary", QDate(2025, 6, 15), 15, std::nullopt, true, 3, false},
        {"inactive", QDate(2025, 6, 15), 15, 9000, false, 3, false},
        {"no pay day", QDate(2025, 6, 15), std::nullopt, 9000, true, 31, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Payroll::isDue(c.payDate, c.salary, c.active, c.today, c.days), c.due) << c.what;
}

TEST(PayrollRules, PayDayOrdinals)
{
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21, 22, 23 and 31 go back to
    // the ending of their last digit.
    const QStringList expected = {"1st", "2nd", "3rd", "4th", "11th", "12th", "13th", "21st", "22nd", "23rd", "31st"};
    QStringList got;
    for (int day : {1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 31})
        got.append(Payroll::ordinal(day));
    EXPECT_EQ(got, expected);
}

TEST(TeamMemberRules, Initials)
{
    // The initials come from the first and the last word, so the middle words of "jan van der
    // merwe" are left out. Extra spaces do not count as words, and a blank name gives a question
    // mark.
    const struct {
        const char *name;
        const char *initials;
    } cases[] = {
        {"thandi", "T"}, {"Thandi Mokoena", "TM"}, {"  jan  van der   merwe ", "JM"}, {"", "?"}, {"   ", "?"},
    };
    for (const auto &c : cases) {
        TeamMember m;
        m.fullName = c.name;
        EXPECT_EQ(m.initials(), c.initials) << '"' << c.name << '"';
    }
}

TEST(TeamMemberRules, AnUpdateSendsWhatChangedAndClearsWhatWasEmptied)
{
    TeamMember loaded;
    loaded.id = "m-1";
    loaded.companyId = "c-1";
    loaded.fullName = "Sipho Dlamini";
    loaded.email = "sipho@example.com";
    loaded.department = "Field";
    loaded.phone = "082 555 0101";
    loaded.salary = 12500.5;
    loaded.payDate = 25;
    // The code is held in lower case with spaces around it and is the same in both copies, so its
    // place in the result comes from the spelling rule and not from an edit.
    loaded.companionRef = " abcd2345 ";
    loaded.joinedAt = QDateTime(QDate(2024, 3, 1), QTime(0, 0));

    TeamMember edited = loaded;
    edited.fullName = "Sipho M. Dlamini";
    edited.phone.reset();
    edited.salary.reset();
    edited.payDate.reset();
    edited.joinedAt.reset();

    const QJsonObject changed = HrService::changedColumns(loaded, edited);
    // The whole object is compared, so a surplus column fails as well as a missing one. An emptied
    // phone, salary or pay day must be sent as an explicit null, since a column left out of an
    // update keeps its old value.
    EXPECT_EQ(changed, (QJsonObject{{"full_name", "Sipho M. Dlamini"},
                                    {"phone", QJsonValue::Null},
                                    {"salary", QJsonValue::Null},
                                    {"pay_date", QJsonValue::Null},
                                    {"companion_ref", "ABCD2345"}}))
        << "department and e-mail were untouched; a joined date is never cleared";
    EXPECT_TRUE(HrService::changedColumns(edited, edited).contains("companion_ref"))
        << "a stored code is always written back in its one spelling";
}

TEST(TeamMemberRules, RowsReadBackWithTheirDefaults)
{
    // Role, active state and companion access are left out so that their defaults show below. The
    // e-mail is present but empty, which is accepted, and the pay day is a JSON double that must
    // still read as the whole number 25.
    const QJsonObject row{{"id", "m-1"},      {"company_id", "c-1"},   {"full_name", "Lerato"}, {"email", ""},
                          {"pay_date", 25.0}, {"salary", 8000},        {"joined_at", "2024-03-01"},
                          {"created_at", "2027-03-01T08:15:30.123+00:00"}};
    const TeamMember m = TeamMember::fromRow(row);
    EXPECT_EQ(m.role, "member");
    EXPECT_TRUE(m.isActive);
    EXPECT_FALSE(m.companionAccess);
    EXPECT_EQ(m.payDate, 25);
    EXPECT_EQ(m.salary, 8000.0);
    EXPECT_EQ(m.toRow().value("joined_at").toString(), "2024-03-01");
    EXPECT_FALSE(m.toRow().contains("companion_ref"));
    // Each key is removed from a fresh copy of the good row, so a throw can be put down to that
    // one key.
    for (const char *key : {"id", "company_id", "full_name", "email", "created_at"}) {
        QJsonObject broken = row;
        broken.remove(key);
        EXPECT_ANY_THROW(TeamMember::fromRow(broken)) << key;
    }
}

TEST(OwnershipRules, TheTypedShareMustBeAboveZeroAndAtMost100)
{
    // The upper bound belongs to the range and the lower one does not: 100 is accepted, 100.01 and
    // 0 are refused, and 0.5 passes. Spaces around the number are ignored.
    const struct {
        const char *text;
        std::optional<double> share;
    } cases[] = {
        {"0", std::nullopt},   {"-5", std::nullopt}, {"150", std::nullopt}, {"half", std::nullopt},
        {"", std::nullopt},    {"100.01", std::nullopt}, {"0.5", 0.5},      {"100", 100.0},
        {" 33.3 ", 33.3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Ownership::parse(c.text), c.share) << '"' << c.text << '"';
    EXPECT_EQ(Ownership::kInvalidMessage, "Ownership % must be a number between 1 and 100");
}

TEST(OwnershipRules, TotalsAddUpToAWholeDespiteBinaryFractions)
{
    const auto register_ = [](std::initializer_list<std::optional<double>> shares) {
        QList<Shareholder> entries;
        for (const std::optional<double> &share : shares) {
            Shareholder s;
            s.percentage = share;
            entries.append(s);
        }
        return Ownership::total(entries);
    };
    // 33.3 and 33.4 have no exact binary form, so a whole must be recognised within a small
    // tolerance. It must stay below 0.05, or 99.95 would count as complete. A holder without a
    // share adds nothing: 75 and an empty one total 75.
    const struct {
        double total;
        const char *label;
        bool complete;
    } cases[] = {
        {register_({33.3, 33.3, 33.4}), "100.0%", true},
        {register_({60, 40}), "100.0%", true},
        {register_({60, 30}), "90.0%", false},
        {register_({75, std::nullopt}), "75.0%", false},
        {register_({99.95}), "100.0%", false}, // shows as 100.0% but is not whole
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Ownership::label(c.total), c.label);
        EXPECT_EQ(Ownership::isComplete(c.total), c.complete) << c.label;
    }
}

} // namespace

TEST(OwnershipRules, DocumentSizesReadInTheLargestWholeUnit)
{
    // Units step by 1024 and are chosen before rounding. 1048575 is one byte short of a megabyte,
    // so it stays in KB, where 1023.999 rounds to 1024.0. 5767168 / 1048576 gives 5.5 MB. Zero is
    // treated like a negative size, as unknown.
    const std::pair<qint64, const char *> cases[] = {
        {-1, "Unknown size"}, {0, "Unknown size"},  {1, "1 B"},          {512, "512 B"},    {1023, "1023 B"},
        {1024, "1.0 KB"},     {1536, "1.5 KB"},     {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5767168, "5.5 MB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(documentSizeText(bytes), text) << bytes;
}
