/*
 * Runs the static StorageService against a temporary preferences folder and a credential store in
 * memory, and checks both what its getters say and what reached the file and the store. Since the
 * service's state is static, each test starts and ends with a reset. A restart is a reset followed
 * by initialize, with file and store left as they were, so whatever is still there afterwards was
 * really saved. Tests that need older data write the preferences file before they call initialize.
 */
#include "app/core/app_data_folder.h"
#include "app/core/preferences_store.h"
#include "app/core/storage_service.h"
#include "platform/secrets/memory_credential_store.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using test::runTask;

// A credential store with no secret service behind it, as on a desktop without a keyring.
class UnusableCredentialStore final : public secrets::CredentialStore {
public:
    // The co_return makes this a coroutine, so the exception is kept in the task and reaches the
    // caller when it awaits, as a failure of a real store would.
    QCoro::Task<std::optional<QString>> read(QString) override { co_return fail(); }
    QCoro::Task<> write(QString, QString) override { co_return failVoid(); }
    QCoro::Task<> remove(QString) override { co_return failVoid(); }

private:
    // Never returns; the return type only lets the call stand behind co_return in read.
    static std::optional<QString> fail() { throw secrets::CredentialStoreException("No secret service is running"); }
    static void failVoid() { fail(); }
};

class StorageServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once and the test body is not run, so no test works with
        // a folder that could not be made.
        ASSERT_TRUE(folder.isValid());
        AppDataFolder::setPath(folder.path());
        StorageService::setCredentialStore(credentials);
        // Comes after the folder and the store are set, and drops what an earlier test left in the
        // static service.
        StorageService::reset();
    }

    void TearDown() override
    {
        StorageService::reset();
        AppDataFolder::setPath({});
    }

    // What a new process sees: the same preferences file and credential store, nothing in memory.
    void restart()
    {
        StorageService::reset();
        runTask(StorageService::initialize());
    }

    QByteArray preferencesFile() const
    {
        // A file that cannot be opened reads as empty, so a check that something is absent also
        // holds when no file exists.
        QFile file(PreferencesStore::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writePreferences(const QList<std::pair<QString, QVariant>> &values)
    {
        // The local QSettings writes its values out when it is destroyed, so they are on disk when
        // this method returns.
        QSettings file(PreferencesStore::filePath(), QSettings::IniFormat);
        for (const auto &[key, value] : values)
            file.setValue(key, value);
    }

    QTemporaryDir folder;
    // Shared with the service, so a test can look into the store directly and its contents outlast
    // a restart.
    std::shared_ptr<secrets::MemoryCredentialStore> credentials = std::make_shared<secrets::MemoryCredentialStore>();
};

// The state of tours nobody has touched: enabled, not completed, at step 0.
void expectFreshTours()
{
    EXPECT_TRUE(StorageService::isOwnerWalkthroughEnabled());
    EXPECT_TRUE(StorageService::isCompanionWalkthroughEnabled());
    EXPECT_FALSE(StorageService::isOwnerWalkthroughCompleted());
    EXPECT_FALSE(StorageService::isCompanionWalkthroughCompleted());
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 0);
    EXPECT_EQ(StorageService::getCompanionWalkthroughStepIndex(), 0);
}

TEST_F(StorageServiceTest, FreshInstallationHasDefaultsBeforeAndAfterInitialize)
{
    // The getters must already answer before initialize, with the same defaults as after it.
    EXPECT_FALSE(StorageService::getCompanionSession());
    expectFreshTours();
    runTask(StorageService::initialize());
    EXPECT_FALSE(StorageService::getCompanionSession());
    EXPECT_FALSE(StorageService::getCompanionMemberId());
    expectFreshTours();
}

TEST_F(StorageServiceTest, SessionAndToursSurviveARestartWithTheCodeOnlyInTheCredentialStore)
{
    runTask(StorageService::initialize());
    // The task is held back unawaited so that the next check can look at memory before the write
    // is waited for. The code is trimmed and put in upper case: "  kx7q2 " becomes "KX7Q2".
    auto saving = StorageService::setCompanionSession(QStringLiteral("member-1"), QStringLiteral("company-1"),
                                                      QStringLiteral("  kx7q2 "), QStringLiteral("Thandi Mokoena"));
    EXPECT_EQ(StorageService::getCompanionSession()->value(QStringLiteral("ref")), QStringLiteral("KX7Q2"))
        << "the copy in memory changes before the store is written";
    runTask(std::move(saving));
    // The owner's three values and the companion's step 2 all differ from the defaults, so a
    // restart that loaded nothing would fail the checks below.
    runTask(StorageService::setOwnerWalkthroughEnabled(false));
    runTask(StorageService::setOwnerWalkthroughProgress(true, 4));
    runTask(StorageService::setCompanionWalkthroughProgress(false, 2));

    restart();
    const CompanionSession expected{{QStringLiteral("member_id"), QStringLiteral("member-1")},
                                    {QStringLiteral("company_id"), QStringLiteral("company-1")},
                                    {QStringLiteral("ref"), QStringLiteral("KX7Q2")},
                                    {QStringLiteral("display_name"), QStringLiteral("Thandi Mokoena")}};
    EXPECT_EQ(StorageService::getCompanionSession(), expected);
    EXPECT_FALSE(StorageService::isOwnerWalkthroughEnabled());
    EXPECT_TRUE(StorageService::isOwnerWalkthroughCompleted());
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 4);
    EXPECT_FALSE(StorageService::isCompanionWalkthroughCompleted());
    EXPECT_EQ(StorageService::getCompanionWalkthroughStepIndex(), 2);

    const QByteArray file = preferencesFile();
    // Finding the member id proves that the file was read and holds the session, which gives the
    // two absence checks after it their meaning.
    EXPECT_TRUE(file.contains("member-1"));
    EXPECT_FALSE(file.contains("KX7Q2")) << file.constData();
    EXPECT_FALSE(file.contains("companion_ref"));
    EXPECT_TRUE(credentials->contains(QStringLiteral("companion_ref")));

    // Clearing must reach the disk as well as memory, or the restart would bring the session back.
    runTask(StorageService::clearCompanionSession());
    EXPECT_FALSE(credentials->contains(QStringLiteral("companion_ref")));
    restart();
    EXPECT_FALSE(StorageService::getCompanionSession());
}

TEST_F(StorageServiceTest, AnUnusableCredentialStoreKeepsTheSessionForThisRunOnly)
{
    // A member id from an earlier run, without a code that can be read.
    writePreferences({{QStringLiteral("companion_member_id"), QStringLiteral("older-member")}});
    StorageService::setCredentialStore(std::make_shared<UnusableCredentialStore>());
    runTask(StorageService::initialize());
    EXPECT_FALSE(StorageService::getCompanionSession()) << "a session whose code cannot be read cannot act";

    // The store throws on this write, yet the call must end normally: runTask would pass a failure
    // on and end the test.
    runTask(StorageService::setCompanionSession(QStringLiteral("member-2"), QStringLiteral("company-2"),
                                                QStringLiteral("abc"), QStringLiteral("Sipho")));
    EXPECT_EQ(StorageService::getCompanionSession()->value(QStringLiteral("ref")), QStringLiteral("ABC"));
    const QByteArray file = preferencesFile();
    // The short word covers the older id, the new "member-2" and the key companion_member_id, so
    // no trace of either session may be in the file.
    EXPECT_FALSE(file.contains("member"));
    EXPECT_FALSE(file.contains("ABC"));

    restart();
    EXPECT_FALSE(StorageService::getCompanionSession());
}

TEST_F(StorageServiceTest, AStoredSessionWhoseCodeWasLostIsOver)
{
    // Here the store works but holds no code, so initialize must drop the session and also delete
    // its stored id.
    writePreferences({{QStringLiteral("companion_member_id"), QStringLiteral("member-3")},
                      {QStringLiteral("companion_display_name"), QStringLiteral("Lerato")}});
    runTask(StorageService::initialize());
    EXPECT_FALSE(StorageService::getCompanionSession());
    EXPECT_FALSE(preferencesFile().contains("member-3"));
}

TEST_F(StorageServiceTest, ACodeLeftInThePreferencesFileMovesToTheCredentialStore)
{
    // The code sits in the file under the same key that the credential store uses. Moving it also
    // normalizes it: " old7 " is stored as "OLD7".
    writePreferences({{QStringLiteral("companion_member_id"), QStringLiteral("member-4")},
                      {QStringLiteral("companion_ref"), QStringLiteral(" old7 ")}});
    runTask(StorageService::initialize());
    const auto session = StorageService::getCompanionSession();
    // Stops here when there is no session, because the lines below dereference it.
    ASSERT_TRUE(session);
    EXPECT_EQ(session->value(QStringLiteral("ref")), QStringLiteral("OLD7"));
    EXPECT_EQ(session->value(QStringLiteral("company_id")), QString()) << "a part without a value is empty";
    EXPECT_FALSE(preferencesFile().contains("companion_ref"));
    EXPECT_EQ(runTask(credentials->read(QStringLiteral("companion_ref"))), QStringLiteral("OLD7"));
}

TEST_F(StorageServiceTest, ClearAllLocalDataRemovesSessionUserNameAndTipsOnly)
{
    // Seven keys go in and three are to be removed: userName and the two that begin with
    // "tip_dismissed_". The plain "tip_dismissed" has no suffix and must stay, which catches a
    // match on too short a prefix.
    writePreferences({{QStringLiteral("userName"), QStringLiteral("Owner")},
                      {QStringLiteral("tip_dismissed_quotes"), true},
                      {QStringLiteral("tip_dismissed_invoices"), true},
                      {QStringLiteral("tip_dismissed"), true},
                      {QStringLiteral("walkthrough_owner_completed"), true},
                      {QStringLiteral("walkthrough_companion_step_index"), 5},
                      {QStringLiteral("company_settings_cache_u1"), QStringLiteral("{}")}});
    runTask(StorageService::initialize());
    runTask(StorageService::setCompanionSession(QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("r"),
                                                QStringLiteral("d")));

    runTask(StorageService::clearAllLocalData());
    EXPECT_FALSE(StorageService::getCompanionSession());
    EXPECT_FALSE(credentials->contains(QStringLiteral("companion_ref")));
    QSettings file(PreferencesStore::filePath(), QSettings::IniFormat);
    QStringList keys = file.allKeys();
    // Sorted so that the comparison does not depend on the order in which QSettings lists its
    // keys. The exact list also shows that none of the session's keys are left.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("company_settings_cache_u1"), QStringLiteral("tip_dismissed"),
                                 QStringLiteral("walkthrough_companion_step_index"),
                                 QStringLiteral("walkthrough_owner_completed")}));
    restart();
    EXPECT_TRUE(StorageService::isOwnerWalkthroughCompleted());
    EXPECT_EQ(StorageService::getCompanionWalkthroughStepIndex(), 5);
}

TEST_F(StorageServiceTest, ChangesBeforeInitializeStayInMemory)
{
    // Both setters change memory only, as the checks on the file and the store show.
    runTask(StorageService::setOwnerWalkthroughProgress(false, 3));
    runTask(StorageService::setCompanionSession(QStringLiteral("m"), {}, QStringLiteral("r"), {}));
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 3);
    EXPECT_TRUE(StorageService::getCompanionSession());
    EXPECT_FALSE(QFile::exists(PreferencesStore::filePath()));
    EXPECT_FALSE(credentials->contains(QStringLiteral("companion_ref")));

    // Initialize replaces memory with what is stored. Nothing was, so step 3 goes back to 0 and
    // the session is gone.
    runTask(StorageService::initialize());
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 0);
    EXPECT_FALSE(StorageService::getCompanionSession());
}

} // namespace
} // namespace kestrel
