// Settings survive a backend that is down: a save made meanwhile is kept locally with its flags
// and sent by the first load after a restart of the program. Also a backend that lacks a column
// of `app_settings` costs only that column. Runs a stack of its own, since it stops the backend
// and changes the schema.
#include "tests/app/settings/company_settings_printer.h"
#include "app/core/preferences_store.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/settings_cache.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/private_stack.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <signal.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Saves settings through SettingsNotifier while its backend process is stopped, starts the backend
// again and checks what the next reload sends. One private stack serves all the tests of the
// suite, while each test opens its own session and signs up its own owner. Three places are
// compared: the notifier's state, the dirty flags in the local preferences, and the database rows,
// which superuser queries can still reach while the backend is down.
class SettingsBackendRestart : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A restarted backend comes back on the port it had, so the address stays.
        stack = new PrivateStack(QStringLiteral("settings-restart"));
        started = stack->run(QStringLiteral("start"));
        qputenv("KESTREL_RUN_DIR", stack->runDir().toUtf8()); // superuser queries go to this stack
    }
    static void TearDownTestSuite()
    {
        stack->run(QStringLiteral("destroy"));
        delete stack;
        stack = nullptr;
    }

    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so no test works on a stack
        // that did not start.
        ASSERT_TRUE(started) << "the private stack did not start";
        session = std::make_unique<AppBackendSession>(stack->value(QStringLiteral("KESTREL_BACKEND_URL")),
                                                      stack->value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8());
    }

    // Returns true once the process is gone. A kill with signal 0 sends nothing and merely tests
    // whether the pid exists, so it is polled for up to 10 seconds after SIGTERM. A missing file,
    // a failed signal or a timeout gives false.
    static bool stopBackend()
    {
        QFile pidFile(stack->runDir() + QStringLiteral("/pids/backend.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
        // Text that is no number reads as 0, and kill with 0 would signal the test's own process
        // group; negative values address groups too.
        if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
            return false;
        return QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 10000);
    }

    bool flag(const QString &key) { return PreferencesStore::open()->value(key).toBool(); }
    QString companyOf(const supabase::User &user)
    {
        return QString::fromUtf8(superuserQuery("select id from public.companies where user_id = $1", {user.id.toUtf8()}));
    }

    static PrivateStack *stack;
    static bool started;
    std::unique_ptr<AppBackendSession> session;
};

PrivateStack *SettingsBackendRestart::stack = nullptr;
bool SettingsBackendRestart::started = false;

TEST_F(SettingsBackendRestart, ASaveWhileTheBackendIsDownIsSentByTheNextLoad)
{
    const supabase::User owner = session->signUpOwner(QStringLiteral("offline"));
    auto notifier = std::make_unique<SettingsNotifier>();
    runTask(notifier->reload());
    const QString companyId = companyOf(owner);
    ASSERT_FALSE(companyId.isEmpty());

    ASSERT_TRUE(stopBackend());
    const CompanySettings offline = notifier->state().copyWith(
        {.companyName = "Saved Offline", .bankName = "Offline Bank", .themeId = "royal_purple",
         .companionRequiredRoles = QStringList{"driver"}});
    runTask(notifier->save(offline));
    // The two saves are flagged apart: save sets the dirty flag and saveCashDeposit the funds
    // flag, because the funds are not part of the ordinary push.
    runTask(notifier->saveCashDeposit(321.5));
    EXPECT_EQ(notifier->state().companyName, "Saved Offline");
    EXPECT_TRUE(flag(SettingsCache::dirtyKey(owner.id)));
    EXPECT_TRUE(flag(SettingsCache::fundsDirtyKey(owner.id)));
    // The row still has the name from the first load, the part of the address before the @:
    // nothing got through.
    EXPECT_EQ(superuserRow("companies", "id", companyId).value("name").toString(), owner.email.section('@', 0, 0));

    ASSERT_TRUE(stack->run(QStringLiteral("start")));

    // The program starts again: the session and the local cache are all it has.
    notifier.reset();
    session->restart();
    // The constructor reads the cache of the signed-in user, so the session has to be restored
    // before this line.
    SettingsNotifier restarted;
    EXPECT_EQ(restarted.state().companyName, "Saved Offline") << "the cache is shown at once";
    runTask(restarted.reload());

    // The flags drop once the push has succeeded, so a later load has nothing left over to send.
    EXPECT_FALSE(flag(SettingsCache::dirtyKey(owner.id)));
    EXPECT_FALSE(flag(SettingsCache::fundsDirtyKey(owner.id)));
    EXPECT_EQ(superuserRow("companies", "id", companyId).value("name").toString(), "Saved Offline");
    const QJsonObject settings = superuserRow("app_settings", "company_id", companyId);
    EXPECT_EQ(settings.value("bank_name").toString(), "Offline Bank");
    EXPECT_EQ(settings.value("theme_id").toString(), "royal_purple");
    EXPECT_EQ(settings.value("companion_required_roles").toString(), "driver");
    EXPECT_EQ(settings.value("cash_deposit").toDouble(), 321.5);
    EXPECT_EQ(restarted.state().companyName, "Saved Offline");
    EXPECT_EQ(restarted.state().cashDeposit, 321.5);
}

TEST_F(SettingsBackendRestart, ASaveSentAfterARestartCarriesOnlyWhatChangedOffline)
{
    const supabase::User owner = session->signUpOwner(QStringLiteral("offline-columns"));
    auto notifier = std::make_unique<SettingsNotifier>();
    runTask(notifier->reload());
    const QString companyId = companyOf(owner);

    ASSERT_TRUE(stopBackend());
    // The city alone differs from the loaded record. The local copy still has the old phone, so
    // pushing the whole record would undo the other client's edit.
    runTask(notifier->save(notifier->state().copyWith({.city = "Offline City"})));
    // Meanwhile another client changes the phone.
    superuserQuery("update public.companies set phone = '021 999 0000' where id = $1", {companyId.toUtf8()});
    ASSERT_TRUE(stack->run(QStringLiteral("start")));

    notifier.reset();
    session->restart();
    SettingsNotifier restarted;
    runTask(restarted.reload());
    const QJsonObject company = superuserRow("companies", "id", companyId);
    EXPECT_EQ(company.value("city").toString(), "Offline City");
    EXPECT_EQ(company.value("phone").toString(), "021 999 0000") << "the other client's edit survives";
    EXPECT_FALSE(flag(SettingsCache::dirtyKey(owner.id)));
    // After the push the reload adopts the backend's row, which brings the newer phone into the
    // local state.
    EXPECT_EQ(restarted.state().phone, "021 999 0000");
}

TEST_F(SettingsBackendRestart, AColumnTheBackendLacksIsLeftOutAndTheRestSaved)
{
    superuserQuery("alter table public.app_settings drop column companion_required_roles");
    const supabase::User owner = session->signUpOwner(QStringLiteral("missing-column"));
    SettingsNotifier notifier;
    runTask(notifier.reload());
    // The roles are changed as well, so the push concerns the dropped column and has to cope with
    // its absence. Bank name and theme must arrive all the same.
    runTask(notifier.save(notifier.state().copyWith(
        {.bankName = "Column Bank", .themeId = "ocean_blue", .companionRequiredRoles = QStringList{"owner"}})));

    EXPECT_FALSE(flag(SettingsCache::dirtyKey(owner.id))) << "the push reports success";
    const QJsonObject settings = superuserRow("app_settings", "company_id", companyOf(owner));
    EXPECT_EQ(settings.value("bank_name").toString(), "Column Bank");
    EXPECT_EQ(settings.value("theme_id").toString(), "ocean_blue");
    EXPECT_FALSE(settings.contains("companion_required_roles"));
    // The suite shares one stack, so the column is put back for tests that run after this one.
    superuserQuery("alter table public.app_settings add column companion_required_roles text default ''");
}

} // namespace
