// The settings holder against the shared stack: a save reaches both tables and comes back on
// another device, the funds and their lock, the cache of each user, and a cache that cannot be
// read never going over the company's stored settings.
#include "tests/app/settings/company_settings_printer.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/preferences_store.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/settings_cache.h"
#include "app/core/supabase_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Saves and loads settings through SettingsNotifier for real owners, then checks the database rows
// and what a second notifier loads without a cache or with a spoiled one. A test signs up an owner
// and reloads before it saves, so the company exists by the time companyOf looks for it.
// Preferences and session are shared by all the notifiers of a test, so clearing the cache is what
// makes one of them act as another device. Refresh notices are gathered in reasons and arrive
// through the event loop.
QString localPart(const QString &email)
{
    return email.section('@', 0, 0);
}

// Many values differ from the defaults, for example 7 payment days instead of 30, so a field lost
// on the way shows up in the comparison. The notify switches alternate between false and true, so
// two neighbours that were mixed up show as well. The funds stay at zero and unlocked because save
// does not send them.
CompanySettings everyFieldSet()
{
    return CompanySettings{
        .companyName = "Karoo Plumbing", .tradingName = "Karoo", .regNumber = "2021/000001/07", .vatNumber = "4000000001",
        .taxNumber = "9000000001", .address = "3 Main Rd", .city = "Beaufort West", .province = "Western Cape",
        .postalCode = "6970", .country = "South Africa", .email = "office@karoo.example", .phone = "023 000 0000",
        .website = "karoo.example", .invoicePrefix = "KP-INV-", .quotePrefix = "KP-Q-", .paymentTermsDays = 7,
        .paymentNotes = "EFT only", .bankName = "Capitec", .bankAccount = "1234567890", .bankBranch = "470010",
        .bankAccountType = "Savings", .financialYearEndMonth = 6, .financialYearEndDay = 30,
        .sarsReminderDaysBefore = 14, .isVatRegistered = true, .themeId = "forest_green",
        .logoUrl = "https://karoo.example/logo.png", .logoBytesBase64 = "aGk=", .startingBalance = 0, .cashDeposit = 0,
        .initialBalanceLocked = false, .defaultTerms = "Deposit first", .includeDefaultTerms = false,
        .defaultDocTemplateId = "emerald_brief", .companionNotifyClients = false, .companionNotifyExpenses = true,
        .companionNotifyDeposits = false, .companionNotifyProjects = true, .companionNotifyTickets = false,
        .companionNotifyJobCards = true, .companionRequiredRoles = {"plumber", "apprentice"}};
}

class SettingsNotifierStackTest : public ::testing::Test {
protected:
    SettingsNotifierStackTest()
    {
        DashboardRefresh::listen(&listener, [this](const QString &reason) { reasons << reason; });
    }

    // A missing key reads as false, so a removed flag and one set to false look the same.
    bool flag(const QString &key) { return PreferencesStore::open()->value(key).toBool(); }
    void store(const QString &key, const QVariant &value)
    {
        auto preferences = PreferencesStore::open();
        preferences->setValue(key, value);
        PreferencesStore::commit(*preferences);
    }
    QString companyOf(const supabase::User &user)
    {
        return QString::fromUtf8(superuserQuery("select id from public.companies where user_id = $1", {user.id.toUtf8()}));
    }

    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    QObject listener;
    QStringList reasons;
};

TEST_F(SettingsNotifierStackTest, ASaveReachesBothTablesAndComesBackOnAnotherDevice)
{
    const supabase::User owner = session.signUpOwner("settings-save");
    SettingsNotifier notifier;
    runTask(notifier.reload());
    EXPECT_EQ(notifier.state().companyName, localPart(owner.email)) << "the first load names the new company";

    const CompanySettings record = everyFieldSet();
    runTask(notifier.save(record));
    EXPECT_EQ(notifier.state(), record);
    EXPECT_FALSE(flag(SettingsCache::dirtyKey(owner.id)));
    // The notice is queued and needs the event loop, so the test waits up to 2 seconds for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reasons.contains("settings_saved"); }, 2000));

    const QString companyId = companyOf(owner);
    const QJsonObject company = superuserRow("companies", "id", companyId);
    EXPECT_EQ(company.value("name").toString(), "Karoo Plumbing");
    EXPECT_EQ(company.value("registration_number").toString(), "2021/000001/07");
    // The month of the year end is a column of companies, while the day is read from app_settings
    // below.
    EXPECT_EQ(company.value("financial_year_end").toInt(), 6);
    EXPECT_EQ(company.value("logo_bytes_base64").toString(), "aGk=");
    const QJsonObject settings = superuserRow("app_settings", "company_id", companyId);
    EXPECT_EQ(settings.value("invoice_prefix").toString(), "KP-INV-");
    EXPECT_EQ(settings.value("companion_required_roles").toString(), "plumber,apprentice");
    EXPECT_EQ(settings.value("financial_year_end_day").toInt(), 30);
    EXPECT_FALSE(settings.value("companion_notify_clients").toBool());

    // Another device: no cache at all; everything comes from the backend.
    SettingsCache::clear(owner.id);
    SettingsNotifier elsewhere;
    runTask(elsewhere.reload());
    EXPECT_EQ(elsewhere.state(), record);
}

TEST_F(SettingsNotifierStackTest, FundsAreWrittenOnTheirOwnAndTheOpeningBalanceLocks)
{
    const supabase::User owner = session.signUpOwner("settings-funds");
    SettingsNotifier notifier;
    runTask(notifier.reload());
    // The bank name is saved first so that the funds writes have a neighbouring column they could
    // damage.
    runTask(notifier.save(notifier.state().copyWith({.bankName = "Nedbank"})));
    runTask(notifier.setInitialBalance(1500.5));
    runTask(notifier.saveCashDeposit(250.25));
    // The first call has locked the balance; the 1500.5 read back below shows that the 10 was not
    // written.
    EXPECT_THROW(runTask(notifier.setInitialBalance(10)), std::exception);

    const QJsonObject settings = superuserRow("app_settings", "company_id", companyOf(owner));
    // Fractions of a half and a quarter are exact in binary, so the doubles can be compared for
    // equality.
    EXPECT_EQ(settings.value("starting_balance").toDouble(), 1500.5);
    EXPECT_EQ(settings.value("cash_deposit").toDouble(), 250.25);
    EXPECT_TRUE(settings.value("initial_balance_locked").toBool());
    EXPECT_EQ(settings.value("bank_name").toString(), "Nedbank") << "a funds write leaves the other columns alone";
    EXPECT_FALSE(flag(SettingsCache::fundsDirtyKey(owner.id)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reasons.contains("cash_deposit_saved"); }, 2000));
    EXPECT_TRUE(reasons.contains("initial_balance_saved"));

    SettingsCache::clear(owner.id);
    SettingsNotifier elsewhere;
    runTask(elsewhere.reload());
    EXPECT_EQ(elsewhere.state().startingBalance, 1500.5);
    EXPECT_EQ(elsewhere.state().cashDeposit, 250.25);
    EXPECT_TRUE(elsewhere.state().initialBalanceLocked);
}

TEST_F(SettingsNotifierStackTest, EachUserSeesOnlyTheirOwnCache)
{
    const supabase::User alpha = session.signUpOwner("settings-alpha");
    SettingsNotifier notifier;
    runTask(notifier.reload());
    runTask(notifier.save(notifier.state().copyWith(
        {.companyName = "Alpha Traders", .paymentNotes = "Alpha notes", .bankName = "Alpha Bank", .bankAccount = "111"})));

    // Another owner signs in without a sign-out in between.
    const supabase::User beta = session.signUpOwner("settings-beta");
    // The same notifier goes on: until this load it holds the first owner's record, which must not
    // serve as the fallback for the new owner's empty texts.
    runTask(notifier.reload());
    EXPECT_EQ(notifier.state().companyName, localPart(beta.email));
    EXPECT_EQ(notifier.state().bankName, "") << "never filled from the other user's record";
    EXPECT_EQ(notifier.state().paymentNotes, "");
    // The database row is checked too, as a wrong fallback could also have been pushed.
    EXPECT_EQ(superuserRow("app_settings", "company_id", companyOf(beta)).value("bank_name").toString(), "");

    session.signIn(alpha.email);
    runTask(notifier.reload());
    EXPECT_EQ(notifier.state().companyName, "Alpha Traders");
    EXPECT_EQ(notifier.state().bankName, "Alpha Bank");

    // Signing out shows the default record; the cache stays on disk.
    runTask(SupabaseService::signOut());
    // The notifier learns of the sign-out through the event loop, hence the wait instead of a
    // direct comparison.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.state() == CompanySettings{}; }, 2000));
    EXPECT_TRUE(SettingsCache::read(alpha.id).record.has_value());
}

TEST_F(SettingsNotifierStackTest, AnUnreadableCacheIsNeverPushedOverTheStoredSettings)
{
    const supabase::User owner = session.signUpOwner("settings-unreadable");
    {
        // The inner scope ends this notifier before the cache is spoiled, so the later ones start
        // from the stored text alone.
        SettingsNotifier notifier;
        runTask(notifier.reload());
        runTask(notifier.save(notifier.state().copyWith({.companyName = "Real Name", .bankName = "Real Bank"})));
        runTask(notifier.setInitialBalance(900));
    }
    const QString companyId = companyOf(owner);

    // The three texts fail at different stages: parsing, the check for an object, and the reading
    // of a field.
    for (const char *text : {"{not json", "[1, 2]", R"({"payment_terms_days": "thirty"})"}) {
        // A save that never reached the backend, whose cached record can no longer be read.
        store(SettingsCache::recordKey(owner.id), QString::fromUtf8(text));
        // With these flags set a load would normally push the cached record. Here that could be no
        // more than the defaults, with no name, no balance and no lock, written over Real Name and
        // 900.
        store(SettingsCache::dirtyKey(owner.id), true);
        store(SettingsCache::fundsDirtyKey(owner.id), true);

        SettingsNotifier restarted;
        runTask(restarted.reload());
        EXPECT_EQ(restarted.state().companyName, "Real Name") << text;
        EXPECT_EQ(restarted.state().startingBalance, 900.0) << text;
        EXPECT_EQ(superuserRow("companies", "id", companyId).value("name").toString(), "Real Name") << text;
        const QJsonObject settings = superuserRow("app_settings", "company_id", companyId);
        EXPECT_EQ(settings.value("bank_name").toString(), "Real Bank") << text;
        EXPECT_EQ(settings.value("starting_balance").toDouble(), 900.0) << text;
        EXPECT_TRUE(settings.value("initial_balance_locked").toBool()) << text;
        // The flags go although nothing was sent, since the edits they stood for cannot be
        // recovered from the text.
        EXPECT_FALSE(flag(SettingsCache::dirtyKey(owner.id))) << text;
        EXPECT_FALSE(flag(SettingsCache::fundsDirtyKey(owner.id))) << text;
        // A readable record is back on disk after each round, so the next one has to spoil it
        // anew.
        EXPECT_TRUE(SettingsCache::read(owner.id).record.has_value()) << "the backend's record is cached again";
    }
}

} // namespace
