// The settings holder without a backend user, and the row rules of the settings service: the
// cache of "anon", the funds rules, the backend rows with their fallbacks and the missing-column
// message.
#include "tests/app/settings/company_settings_printer.h"
#include "app/core/app_data_folder.h"
#include "app/core/app_exception.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/preferences_store.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/theme_preset_state.h"
#include "app/settings/company_settings_service.h"
#include "app/settings/settings_cache.h"
#include "app/core/supabase_service.h"
#include "app/core/json_field_reader.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::runTask;

namespace {

// Drives SettingsNotifier with no Supabase client, so that a save ends in the local preferences,
// then checks the static row functions of CompanySettingsService on hand-written JSON. The fixture
// points the data folder at a temporary directory, so what one holder writes is there for the next
// one in the same test and gone afterwards. The row tests use no fixture and no stored data: they
// cover reading rows, building the payload, finding a missing column and comparing two records.
class SignedOutSettings : public ::testing::Test {
protected:
    SignedOutSettings()
    {
        SupabaseService::resetForTesting(); // no client: nobody is signed in
        // The folder must be set before a SettingsNotifier is made, as its constructor reads the
        // cache.
        AppDataFolder::setPath(folder.path());
        DashboardRefresh::listen(&listener, [this](const QString &reason) { reasons << reason; });
    }
    // This body runs before the members are destroyed, so the path is cleared while the temporary
    // folder still exists.
    ~SignedOutSettings() override { AppDataFolder::setPath({}); }

    QVariant stored(const QString &key) { return PreferencesStore::open()->value(key); }
    void store(const QString &key, const QVariant &value)
    {
        auto preferences = PreferencesStore::open();
        preferences->setValue(key, value);
        PreferencesStore::commit(*preferences);
    }

    QTemporaryDir folder;
    QObject listener;
    QStringList reasons;
};

TEST_F(SignedOutSettings, ASaveIsCachedUnderAnonAndFlaggedWithoutAPing)
{
    SettingsNotifier notifier;
    QSignalSpy changed(&notifier, &SettingsNotifier::changed);
    const CompanySettings record{.companyName = "Offline Co", .bankName = "FNB", .companionRequiredRoles = {"a", "b"}};
    runTask(notifier.save(record));

    EXPECT_EQ(notifier.state(), record);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(stored("company_settings_dirty_anon").toBool());
    // The cache is a single string that holds the record as JSON, in the shape fromRow reads.
    const QJsonObject cached =
        QJsonDocument::fromJson(stored("company_settings_v1_anon").toString().toUtf8()).object();
    EXPECT_EQ(CompanySettings::fromRow(cached), record);
    QCoreApplication::processEvents(); // refresh notices are queued: this pass would deliver one
    EXPECT_TRUE(reasons.isEmpty());

    // A new holder (a restart) starts from that cache.
    SettingsNotifier restarted;
    EXPECT_EQ(restarted.state(), record);
}

TEST_F(SignedOutSettings, AnUnreadableCacheLeavesTheDefaultRecord)
{
    // Three ways to be unreadable: no JSON, JSON that is not an object, and an object with text
    // where a number belongs. None of them may throw out of the constructor or the reload.
    for (const char *text : {"not json", "[1, 2]", R"({"payment_terms_days": "thirty"})"}) {
        store("company_settings_v1_anon", QString::fromUtf8(text));
        SettingsNotifier notifier;
        runTask(notifier.reload());
        EXPECT_EQ(notifier.state(), CompanySettings{}) << text;
    }
}

TEST_F(SignedOutSettings, FundsRules)
{
    SettingsNotifier notifier;
    // Runs the task and returns the message of its AppException. The fixed text stands for a task
    // that finished, while other exception types pass through and fail the test.
    const auto failure = [&](QCoro::Task<> task) {
        try {
            runTask(std::move(task));
        } catch (const AppException &error) {
            return error.message();
        }
        return QStringLiteral("no failure");
    };

    EXPECT_EQ(failure(notifier.saveCashDeposit(-0.01)), "Cash deposit cannot be negative");
    EXPECT_EQ(failure(notifier.setInitialBalance(-5)), "Initial balance cannot be negative");
    EXPECT_EQ(notifier.state(), CompanySettings{});

    runTask(notifier.saveCashDeposit(250));
    runTask(notifier.saveCashDeposit(0)); // a total, not an increment; zero is allowed
    EXPECT_EQ(notifier.state().cashDeposit, 0.0);

    runTask(notifier.setInitialBalance(1500));
    EXPECT_EQ(notifier.state().startingBalance, 1500.0);
    EXPECT_TRUE(notifier.state().initialBalanceLocked);
    EXPECT_EQ(failure(notifier.setInitialBalance(10)), "Initial balance has already been set and is locked");
    // The lock is checked before the sign: -10 gives the lock message, not the one about negative
    // values.
    EXPECT_EQ(failure(notifier.setInitialBalance(-10)), "Initial balance has already been set and is locked");
    EXPECT_EQ(notifier.state().startingBalance, 1500.0);
    EXPECT_FALSE(stored("company_settings_funds_dirty_anon").toBool()) << "no backend user: no flag";
}

TEST_F(SignedOutSettings, ClearLocalSettingsRemovesTheUsersKeysAndKeepsTheState)
{
    SettingsNotifier notifier;
    runTask(notifier.save(CompanySettings{.companyName = "Kept"}));
    store("company_settings_v1_last", "old");
    store("company_settings_funds_dirty_anon", true);
    // This key belongs to another user and serves as the control: clearing goes by user id, not by
    // the common prefix.
    store("company_settings_v1_other-user", "{}");

    SettingsNotifier::clearLocalSettings();
    for (const char *key : {"company_settings_v1_anon", "company_settings_dirty_anon",
                            "company_settings_funds_dirty_anon", "company_settings_v1_last"})
        EXPECT_FALSE(stored(key).isValid()) << key;
    EXPECT_TRUE(stored("company_settings_v1_other-user").isValid());
    // The stored copy goes, but a living holder keeps its record in memory.
    EXPECT_EQ(notifier.state().companyName, "Kept");
}

TEST_F(SignedOutSettings, ThePresetStateFollowsOnlyTheThemeId)
{
    SettingsNotifier notifier;
    ThemePresetState preset(notifier);
    QSignalSpy changed(&preset, &ThemePresetState::changed);
    // The company name changes and the theme does not, so the notifier's signal must not be passed
    // on.
    runTask(notifier.save(notifier.state().copyWith({.companyName = "Other"})));
    EXPECT_EQ(changed.count(), 0);
    runTask(notifier.setTheme("forest_green"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(preset.themeId(), "forest_green");
    runTask(notifier.setDefaultDocTemplate("graphite_edge"));
    EXPECT_EQ(notifier.state().defaultDocTemplateId, "graphite_edge");
    EXPECT_EQ(changed.count(), 1);
}

QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(CompanySettingsRows, BackendRowsWithTheFallbacksOfTheCurrentRecord)
{
    // These values differ from those in the rows, so the result shows whether a field came from
    // the row, from this record or from the defaults.
    const CompanySettings current{.companyName = "Cached Name", .paymentNotes = "cached notes", .bankName = "Cached Bank",
                                  .bankAccount = "111", .bankBranch = "222", .bankAccountType = "Savings",
                                  .themeId = "ocean_blue"};

    // A null name keeps the cached one; an empty bank name keeps the cached bank.
    const CompanySettings fromRow = CompanySettingsService::fromRows(
        parse(R"({"name": null, "country": null, "province": "Gauteng", "financial_year_end": 6, "is_vat_registered": true})"),
        parse(R"({"bank_name": "", "bank_account": "999", "invoice_prefix": "X-", "starting_balance": 1500,
                  "cash_deposit": 12.5, "companion_required_roles": " a , ,b", "payment_terms_days": null})"),
        current);
    EXPECT_EQ(fromRow.companyName, "Cached Name");
    EXPECT_EQ(fromRow.country, "South Africa");
    EXPECT_EQ(fromRow.province, "Gauteng");
    EXPECT_EQ(fromRow.financialYearEndMonth, 6);
    EXPECT_TRUE(fromRow.isVatRegistered);
    EXPECT_EQ(fromRow.bankName, "Cached Bank");
    EXPECT_EQ(fromRow.bankAccount, "999");
    EXPECT_EQ(fromRow.invoicePrefix, "X-");
    // Null counts as absent here and gives the default of 30 days; a string in the same field
    // throws, as the last check shows.
    EXPECT_EQ(fromRow.paymentTermsDays, 30);
    EXPECT_EQ(fromRow.startingBalance, 1500.0);
    EXPECT_EQ(fromRow.cashDeposit, 12.5);
    // The text is split at commas, trimmed, and blanks are dropped: " a , ,b" gives " a ", " " and
    // "b", and then a and b.
    EXPECT_EQ(fromRow.companionRequiredRoles, (QStringList{"a", "b"}));
    EXPECT_EQ(fromRow.themeId, "kestrel") << "the theme comes from the backend only";

    // No app_settings row: the defaults, but the cached payment and banking texts stay.
    const CompanySettings noSettingsRow =
        CompanySettingsService::fromRows(parse(R"({"name": "Backend Name"})"), {}, current);
    EXPECT_EQ(noSettingsRow.companyName, "Backend Name");
    EXPECT_EQ(noSettingsRow.invoicePrefix, "INV-");
    EXPECT_EQ(noSettingsRow.quotePrefix, "QUO-");
    EXPECT_EQ(noSettingsRow.themeId, "kestrel");
    EXPECT_EQ(noSettingsRow.paymentNotes, "cached notes");
    EXPECT_EQ(noSettingsRow.bankName, "Cached Bank");
    EXPECT_EQ(noSettingsRow.bankAccount, "111");
    EXPECT_EQ(noSettingsRow.bankBranch, "222");
    // The account type is not among the texts that are kept: the current record says Savings, yet
    // the default Cheque comes out.
    EXPECT_EQ(noSettingsRow.bankAccountType, "Cheque");

    // A wrong type is an error, not a reason for a fallback; otherwise a damaged row would quietly
    // turn into default values.
    EXPECT_THROW(CompanySettingsService::fromRows(parse(R"({"name": "x"})"), parse(R"({"payment_terms_days": "30"})"), current),
                 JsonTypeError);
}

TEST(CompanySettingsRows, ThePushPayloadAndTheMissingColumnMessage)
{
    const QJsonObject payload = CompanySettingsService::appSettingsPayload(CompanySettings{}, "c-1");
    // The exact count makes the test fail when a column is added to the payload or dropped from
    // it.
    EXPECT_EQ(payload.size(), 23);
    EXPECT_EQ(payload.value("company_id").toString(), "c-1");
    // The funds stay out of the general push, so that saving other settings cannot overwrite the
    // balances or the lock.
    for (const char *funds : {"starting_balance", "cash_deposit", "initial_balance_locked"})
        EXPECT_FALSE(payload.contains(funds)) << funds;
    // A trailing Z would mark the time as UTC; the text has to go without it.
    EXPECT_FALSE(payload.value("updated_at").toString().contains('Z'));

    struct Case {
        const char *text;
        std::optional<QString> column;
    };
    // The relation has to be app_settings, and the match ignores case. A message about companies,
    // or one without a relation, gives no column, so such a failure is not mistaken for a column
    // that can be left out.
    const Case cases[] = {
        {R"(PostgrestException(message: column "companion_required_roles" of relation "app_settings" does not exist, code: 42703))",
         QStringLiteral("companion_required_roles")},
        {R"(COLUMN "theme_id" OF RELATION "APP_SETTINGS" DOES NOT EXIST)", QStringLiteral("theme_id")},
        {R"(column "name" of relation "companies" does not exist)", std::nullopt},
        {R"(column "x" does not exist)", std::nullopt},
        {"Connection refused", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompanySettingsService::missingAppSettingsColumn(QString::fromUtf8(c.text)), c.column) << c.text;
}

} // namespace

namespace {

TEST(CompanySettingsRows, APushComparesColumnByColumnAndLeavesTheFundsOut)
{
    const CompanySettings held{.companyName = "Karoo", .city = "Beaufort West", .phone = "023 000 0000"};
    EXPECT_TRUE(CompanySettingsService::changedColumns(held, held).isEmpty());
    // Six fields change, three of them funds. What remains is city, companion_required_roles and
    // payment_terms_days, in alphabetical order rather than in the order of the record.
    const CompanySettings edited = held.copyWith({.city = "Knysna",
                                                  .paymentTermsDays = 7,
                                                  .startingBalance = 500,
                                                  .cashDeposit = 20,
                                                  .initialBalanceLocked = true,
                                                  .companionRequiredRoles = QStringList{"member"}});
    EXPECT_EQ(CompanySettingsService::changedColumns(held, edited),
              (QStringList{"city", "companion_required_roles", "payment_terms_days"}));
}

} // namespace
