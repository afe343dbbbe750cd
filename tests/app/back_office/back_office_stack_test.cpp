// The back office against the real stack: round trips with their refresh pings, receipts in storage,
// the fence around another owner's rows, access codes against the real unique key, the payroll run,
// funds and the ownership register.
#include "app/back_office/compliance/shareholders_service.h"
#include "app/back_office/expenses/expenses_service.h"
#include "app/back_office/funds/funds_service.h"
#include "app/back_office/hr_service.h"
#include "app/back_office/team/companion_code.h"
#include "app/core/app_exception.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/supabase_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Shared ground for the tests. GoogleTest builds a new instance for each one, so every test signs
// up its own owner, looks up that owner's company and starts with an empty list of refresh
// reasons. Service calls act for whoever is signed in, while checks on stored rows go through
// superuserQuery and superuserRow, which still see the rows after another owner has signed in.
class BackOfficeStackTest : public ::testing::Test {
protected:
    BackOfficeStackTest()
    {
        // The body runs after the member initialisers, so sign-up and company lookup are over
        // before listening starts, and the reasons hold only what the test itself causes.
        DashboardRefresh::listen(&listener, [this](const QString &reason) { reasons << reason; });
    }
    // The draw override is set through a static call and its lambda refers to locals of one test,
    // so it must not outlive that test. The destructor also runs after a failed ASSERT, which a
    // reset at the end of the test body would miss.
    ~BackOfficeStackTest() override { CompanionCode::setDrawForTesting({}); }

    // Members initialise in declaration order, and these three depend on it: the session must
    // exist before an owner can sign up, and the company lookup needs that owner signed in.
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("backoffice"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    QObject listener;
    QStringList reasons;

    // Every expense made here is VAT claimable, with the VAT worked out from the amount. Tests
    // that need something else change the returned copy and call update.
    Expense addExpense(const QString &description, QDate day, double amount,
                       std::optional<QString> receipt = std::nullopt)
    {
        return runTask(ExpensesService::add("travel", day.startOfDay(), description, receipt, true, amount,
                                            Expense::vatFor(amount, true)));
    }
    // Fixed values that later checks rely on: department Field, salary 9000, active, pay day 25.
    TeamMember addMember(const QString &name, bool companionAccess = false)
    {
        return runTask(HrService::add(name, name.toLower() + "@example.com", "member", QString("Field"),
                                      QString("082 555 0101"), 9000.0, true, 25, companionAccess));
    }
    // The query must return a single number, because toInt gives 0 for text it cannot parse.
    static int count(const QByteArray &sql, const QList<QByteArray> &params)
    {
        return superuserQuery(sql, params).toInt();
    }
    static bool objectExists(const QString &path)
    {
        return count("select count(*) from storage.objects where bucket_id = 'compliance-docs' and name = $1",
                     {path.toUtf8()}) == 1;
    }
    // The task is taken by value and moved into runTask. The message must match exactly, and an
    // exception of another type is not caught here, so it fails the test through GoogleTest.
    template<typename T>
    static void expectAppError(QCoro::Task<T> task, const char *message)
    {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "expected \"" << message << "\"";
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
};

TEST_F(BackOfficeStackTest, ExpensesRoundTripAndAnnounceEveryWrite)
{
    const Expense older = addExpense("Toll fees", QDate(2025, 1, 5), 230.0);
    Expense newer = addExpense("Fuel", QDate(2025, 2, 1), 1234.5678901);
    // The amount includes VAT, so the tax part is 15/115 of it, about 161.03 here. EXPECT_EQ on
    // doubles is exact, so rounding to cents on the way to the database or back would fail.
    EXPECT_EQ(newer.vatAmount, 15 * 1234.5678901 / 115) << "stored at full precision";
    // 15 * 230 / 115 = 30.
    EXPECT_EQ(older.vatAmount, 30.0);
    EXPECT_EQ(runTask(ExpensesService::getById(older.id)), older);
    EXPECT_EQ(runTask(ExpensesService::getAll()), QList<Expense>({newer, older})) << "newest day first";

    newer.description = "Fuel, Karoo trip";
    newer.vatClaimable = false;
    newer.vatAmount = 0;
    runTask(ExpensesService::update(newer));
    EXPECT_EQ(runTask(ExpensesService::getById(newer.id)), newer);
    runTask(ExpensesService::delete_(older.id));
    EXPECT_EQ(runTask(ExpensesService::getById(older.id)), std::nullopt);

    // qWaitFor keeps processing events while it waits, so pings that arrive through the event loop
    // can still be delivered. Two adds, one update and one delete make four.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reasons.size() >= 4; }, 2000));
    EXPECT_EQ(reasons, QStringList({"expense_added", "expense_added", "expense_updated", "expense_deleted"}));
}

TEST_F(BackOfficeStackTest, AReceiptIsStoredAsAnImageAndGoesWithItsExpense)
{
    const QString png = runTask(ExpensesService::uploadReceipt("png-bytes", "Lunch bill (1).PNG"));
    const QString webp = runTask(ExpensesService::uploadReceipt("webp-bytes", "scan.webp"));
    EXPECT_TRUE(png.startsWith(companyId + "/"));
    // The space and both brackets each become an underscore, so " (" turns into two. The case of
    // the extension is kept, and a prefix ending in a hyphen comes before the name.
    EXPECT_TRUE(png.endsWith("-Lunch_bill__1_.PNG"));
    const QByteArray typeOf = "select metadata->>'mimetype' from storage.objects where name = $1";
    // The upper-case .PNG is still recognised as PNG, while the .webp upload is expected to be
    // recorded as image/jpeg.
    EXPECT_EQ(superuserQuery(typeOf, {png.toUtf8()}), "image/png");
    EXPECT_EQ(superuserQuery(typeOf, {webp.toUtf8()}), "image/jpeg");
    EXPECT_FALSE(runTask(ExpensesService::receiptLink(png)).isEmpty());

    Expense withReceipt = addExpense("Lunch", QDate(2025, 3, 3), 115, png);
    // An empty receipt in an update means no change, unlike a team member's phone or salary, where
    // emptying the field clears the column.
    withReceipt.receiptUrl.reset();
    runTask(ExpensesService::update(withReceipt));
    EXPECT_EQ(runTask(ExpensesService::getById(withReceipt.id))->receiptUrl, png) << "an update keeps the receipt";

    runTask(ExpensesService::delete_(withReceipt.id));
    EXPECT_FALSE(objectExists(png)) << "the receipt goes with its expense";
    EXPECT_TRUE(objectExists(webp)) << "other receipts stay";
}

TEST_F(BackOfficeStackTest, AnotherOwnerCannotReadChangeOrDeleteRowsById)
{
    Expense expense = addExpense("Stationery", QDate(2025, 4, 1), 99);
    TeamMember member = addMember("Thabo Nkosi");
    const TeamMember loaded = member;

    // Signing up again switches the signed-in owner, so every service call below acts for the new
    // one. The fixture's companyId still names the first company.
    session.signUpOwner(QStringLiteral("intruder"));
    // If both owners shared a company, the checks below would prove nothing, so the test stops
    // here.
    ASSERT_NE(*runTask(SupabaseService::getOrCreateCompanyId()), companyId);
    EXPECT_EQ(runTask(ExpensesService::getById(expense.id)), std::nullopt);
    EXPECT_EQ(runTask(HrService::getById(member.id)), std::nullopt);
    expense.description = "Taken over";
    expectAppError(ExpensesService::update(expense), "Expense not found");
    member.fullName = "Taken over";
    expectAppError(HrService::update(loaded, member), "Team member not found");
    // Unlike the updates, deleting a row of another company raises no error. Only reading the rows
    // back shows that they survived.
    runTask(ExpensesService::delete_(expense.id));
    runTask(HrService::delete_(member.id));

    EXPECT_EQ(superuserRow("expenses", "id", expense.id).value("description").toString(), "Stationery");
    EXPECT_EQ(superuserRow("team_members", "id", member.id).value("full_name").toString(), "Thabo Nkosi");
}

TEST_F(BackOfficeStackTest, MembersRoundTripAndAnUpdateClearsOnlyWhatWasEmptied)
{
    const TeamMember plain = addMember("Zanele Khumalo");
    EXPECT_FALSE(plain.companionRef);
    const TeamMember companion = addMember("Andile Zulu", true);
    ASSERT_TRUE(companion.companionRef);
    EXPECT_EQ(companion.companionRef->size(), 8);
    QStringList names;
    for (const TeamMember &m : runTask(HrService::getAll()))
        names << m.fullName;
    EXPECT_EQ(names, QStringList({"Zanele Khumalo", "Andile Zulu"})) << "Z to A";

    // The update receives both the member as loaded and the edited copy. Emptied fields become
    // null, changed ones are written and the rest must keep their stored values.
    TeamMember edited = plain;
    edited.phone.reset();
    edited.salary.reset();
    edited.email = "zanele@karoo.example";
    edited.companionAccess = true;
    const TeamMember stored = runTask(HrService::update(plain, edited));
    const QJsonObject row = superuserRow("team_members", "id", plain.id);
    EXPECT_TRUE(row.value("phone").isNull());
    EXPECT_TRUE(row.value("salary").isNull());
    EXPECT_EQ(row.value("department").toString(), "Field") << "untouched";
    EXPECT_EQ(row.value("pay_date").toInt(), 25) << "untouched";
    ASSERT_TRUE(stored.companionRef) << "access without a code gets one";
    // Comparing inside EXPECT_TRUE keeps both codes out of the failure output, which EXPECT_EQ
    // would print.
    EXPECT_TRUE(row.value("companion_ref").toString() == *stored.companionRef);

    TeamMember off = stored;
    off.companionAccess = false;
    EXPECT_TRUE(runTask(HrService::update(stored, off)).companionRef == stored.companionRef) << "a code, once made, stays";
    // One salary was cleared above and the other is 9000, so a member without a salary adds
    // nothing to the total.
    EXPECT_EQ(runTask(HrService::totalMonthlyPayroll()), 9000.0);
}

TEST_F(BackOfficeStackTest, ATakenCodeIsRetriedAgainstTheRealUniqueKey)
{
    const QString taken = *addMember("First Holder", true).companionRef;
    // The first `sameFor` codes drawn spell the taken one; the rest are random.
    int drawn = 0;
    int sameFor = 0;
    // Each call supplies one character as an index into the alphabet. With eight-character codes
    // and sameFor at 1, draws 0 to 7 give 0 when divided by the length and spell the taken code;
    // draw 8 gives 1 and is random. The counters are captured by reference, so changing them below
    // re-scripts the draws without installing a new function.
    CompanionCode::setDrawForTesting([&](quint32 bound) -> quint32 {
        const int index = drawn++;
        if (index / CompanionCode::kLength < sameFor)
            return static_cast<quint32>(CompanionCode::alphabet().indexOf(taken.at(index % CompanionCode::kLength)));
        return QRandomGenerator::system()->bounded(bound);
    });

    sameFor = 1;
    const TeamMember second = addMember("Second Holder", true);
    // Compared, never printed: codes are secrets.
    EXPECT_TRUE(second.companionRef != taken);
    EXPECT_EQ(drawn, 2 * CompanionCode::kLength) << "one clash, one retry";

    drawn = 0;
    // Now every permitted attempt clashes, so add must give up with an error and leave no row
    // behind. The draw counter had to go back to 0 first, or the earlier draws would use up the
    // scripted codes.
    sameFor = CompanionCode::kMaxAttempts;
    expectAppError(HrService::add("Third Holder", "t@example.com", "member", {}, {}, {}, true, {}, true),
                   "Failed to generate unique companion ref");
    EXPECT_EQ(count("select count(*) from public.team_members where full_name = 'Third Holder' and company_id = $1",
                    {companyId.toUtf8()}),
              0);
}

TEST_F(BackOfficeStackTest, ThePayrollRunBooksEachDueMemberOnceEvenWhenCallsRace)
{
    // The day comes from the database clock in Johannesburg time, so the result does not depend on
    // the time zone of the machine running the test.
    const QDate today = QDate::fromString(
        QString::fromUtf8(superuserQuery("select (now() at time zone 'Africa/Johannesburg')::date::text")), Qt::ISODate);
    ASSERT_TRUE(today.isValid());
    const auto member = [&](const QString &name, std::optional<double> salary, bool active, std::optional<int> payDay) {
        return runTask(HrService::add(name, "p@example.com", "member", {}, {}, salary, active, payDay, false));
    };
    QStringList due = {"Due Today"};
    // The only member due on every date. Each of the next four differs in one condition that must
    // keep it out of the run.
    member("Due Today", 5000, true, today.day());
    member("Inactive", 5000, false, today.day());
    member("No Salary", std::nullopt, true, today.day());
    member("Zero Salary", 0, true, today.day());
    member("No Pay Day", 5000, true, std::nullopt);
    // On the last day of a month no later pay day is left, so this case is dropped.
    if (today.day() < today.daysInMonth())
        member("Not Yet", 5000, true, today.day() + 1);
    // On the 1st, a pay day of 1 is today and the newcomer would be due, so both cases need a
    // later date.
    if (today.day() > 1) {
        member("Newcomer", 5000, true, 1); // added after this month's pay day
        const TeamMember veteran = member("Veteran", 7000, true, 1);
        // Forty days back always falls before the 1st of the current month, even on the 31st, so
        // this member already existed on the pay day.
        superuserQuery("update public.team_members set created_at = now() - interval '40 days' where id = $1",
                       {veteran.id.toUtf8()});
        due << "Veteran";
    }
    // Another company's due member is not this owner's to book.
    const StorageOwner other = createOwner(QStringLiteral("payroll-other"));
    superuserQuery("insert into public.team_members (company_id, full_name, salary, pay_date, created_at) "
                   "values ($1, 'Elsewhere', 5000, 1, now() - interval '40 days')",
                   {other.companyId.toUtf8()});

    // A QCoro task starts running when it is created, so both runs are under way before either is
    // awaited. How they split the bookings is not fixed; only their sum must equal the number of
    // due members.
    QCoro::Task<int> first = HrService::syncPayrollExpenses();
    QCoro::Task<int> second = HrService::syncPayrollExpenses();
    EXPECT_EQ(runTask(std::move(first)) + runTask(std::move(second)), due.size());
    EXPECT_EQ(runTask(HrService::syncPayrollExpenses()), 0) << "a later run books nothing again";

    QStringList booked;
    for (const Expense &e : runTask(ExpensesService::getAll())) {
        EXPECT_EQ(e.category, "salaries");
        EXPECT_FALSE(e.vatClaimable);
        EXPECT_EQ(e.vatAmount, 0.0);
        booked << e.description;
        if (e.description.contains("Veteran")) {
            EXPECT_EQ(e.amount, 7000.0);
            // A missed pay day is booked on the pay day itself, not on the day of the run.
            EXPECT_EQ(e.date.date(), QDate(today.year(), today.month(), 1));
        } else {
            EXPECT_EQ(e.date.date(), today);
        }
    }
    // Both sides are sorted because the order of booking is not part of the check.
    booked.sort();
    QStringList expected;
    for (const QString &name : due)
        expected << "Salary: " + name;
    expected.sort();
    EXPECT_EQ(booked, expected);
    EXPECT_EQ(count("select count(*) from public.expenses where company_id = $1", {other.companyId.toUtf8()}), 0);
}

TEST_F(BackOfficeStackTest, TheOpeningBalanceIsSetOnceAndDepositsAddUp)
{
    runTask(FundsService::setInitialBalance(2500));
    expectAppError(FundsService::setInitialBalance(3000), "Initial balance has already been set and is locked");
    // The call returns the running total, not the single deposit: 100, then 150.25. Both values
    // are exact in binary, so plain equality works.
    EXPECT_EQ(runTask(FundsService::addCashDeposit(100)), 100.0);
    EXPECT_EQ(runTask(FundsService::addCashDeposit(50.25)), 150.25);
    expectAppError(FundsService::addCashDeposit(0), "Deposit amount must be greater than 0");
    expectAppError(FundsService::addCashDeposit(-20), "Deposit amount must be greater than 0");

    const QJsonObject row = superuserRow("app_settings", "company_id", companyId);
    EXPECT_EQ(row.value("starting_balance").toDouble(), 2500.0);
    EXPECT_TRUE(row.value("initial_balance_locked").toBool());
    EXPECT_EQ(row.value("cash_deposit").toDouble(), 150.25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reasons.size() >= 3; }, 2000));
    // The refused calls in between add no reasons to the list.
    EXPECT_EQ(reasons, QStringList({"initial_balance_saved", "cash_deposit_saved", "cash_deposit_saved"}));
}

TEST_F(BackOfficeStackTest, TheRegisterKeepsEntriesLargestShareFirst)
{
    // The padded values check that name, number and address are trimmed. The three shares, 33.3,
    // 33.4 and 33.3, add up to 100.
    runTask(ShareholdersService::add("  Naledi Mokoena ", " 8001015009087 ", 33.3, " 1 Long St "));
    runTask(ShareholdersService::add("Pieter Botha", "", 33.4, ""));
    runTask(ShareholdersService::add("Ayesha Patel", "", 33.3, ""));
    expectAppError(ShareholdersService::add("Too Much", "", 150, ""), Ownership::kInvalidMessage.toUtf8().constData());

    const QList<Shareholder> entries = runTask(ShareholdersService::getAll());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.first().fullName, "Pieter Botha");
    // Two entries tie at 33.3 and may come back in either order, so this one is looked up by name.
    const Shareholder &naledi = entries.at(1).fullName == "Naledi Mokoena" ? entries.at(1) : entries.at(2);
    EXPECT_EQ(naledi.idNumber, "8001015009087");
    EXPECT_EQ(naledi.address, "1 Long St");
    // Nationality and beneficial ownership were not passed to add, so these are the values it
    // fills in.
    EXPECT_EQ(naledi.nationality, "South African");
    EXPECT_TRUE(naledi.isBeneficialOwner);
    EXPECT_TRUE(Ownership::isComplete(Ownership::total(entries)));
}

} // namespace
