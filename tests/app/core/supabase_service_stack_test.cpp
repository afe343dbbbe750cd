// SupabaseService against the real stack: the company id belongs to one backend user, and two
// callers that both find no company end with one.
#include "app/core/supabase_service.h"
#include "platform/secrets/memory_credential_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/backend/support/stack_env.h"
#include "tests/support/run_task.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

using namespace kestrel;
using test::runTask;
using test::StackEnv;

const QString kPassword = QStringLiteral("company-Passw0rd");

// Gives each test a newly started client and an empty session store, so no sign-in carries over
// from the test before.
class SupabaseServiceStackTest : public ::testing::Test {
protected:
    // The client gets a raw pointer to this store, so it has to outlive the client; TearDown
    // resets the service before the members are destroyed.
    secrets::MemoryCredentialStore sessions;

    void SetUp() override
    {
        SupabaseService::resetForTesting();
        const StackEnv &stack = StackEnv::get();
        const QString url = stack.backendUrl;
        const QByteArray key = stack.anonKey;
        secrets::CredentialStore *store = &sessions;
        // Registered before initialize, which needs it to start the client. The lambda holds
        // copies of the address and the key.
        SupabaseService::setClientStart([url, key, store] { return SupabaseService::startClient(url, key, store); });
        runTask(SupabaseService::initialize());
    }
    void TearDown() override { SupabaseService::resetForTesting(); }

    // A new owner, signed in by the sign-up; their address.
    static QString signUpOwner(const QString &tag)
    {
        // Twelve digits of a random UUID keep addresses apart between tests and between runs,
        // since accounts can remain in a real backend.
        const QString email =
            QStringLiteral("%1-%2@example.com").arg(tag, QUuid::createUuid().toString(QUuid::Id128).left(12));
        const supabase::AuthResponse response = runTask(SupabaseService::signUp(email, kPassword));
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one.
        EXPECT_TRUE(response.session.has_value());
        return email;
    }

    static QJsonArray companiesOfCurrentUser()
    {
        // Needs a signed-in user, because currentUser is dereferenced for the filter.
        return runTask(SupabaseService::client()
                           .from(QStringLiteral("companies"))
                           .select(QStringLiteral("id,name"))
                           .eq(QStringLiteral("user_id"), SupabaseService::currentUser()->id)
                           .execute())
            .rows();
    }
};

TEST_F(SupabaseServiceStackTest, TheCompanyIdFollowsTheBackendUserAcrossASwitchWithoutSignOut)
{
    const QString ownerA = signUpOwner(QStringLiteral("switch-a"));
    const std::optional<QString> companyA = runTask(SupabaseService::getOrCreateCompanyId(QStringLiteral("A Traders")));
    // Signs B up while A is still signed in. An id remembered without its user would now be given
    // to B.
    const QString ownerB = signUpOwner(QStringLiteral("switch-b"));
    EXPECT_EQ(runTask(SupabaseService::getCompanyId()), std::nullopt) << "B has no company yet";
    const std::optional<QString> companyB = runTask(SupabaseService::getOrCreateCompanyId());
    // Both ids must exist before they are dereferenced below.
    ASSERT_TRUE(companyA && companyB);
    ASSERT_NE(*companyA, *companyB);

    runTask(SupabaseService::signIn(ownerA, kPassword));
    EXPECT_EQ(runTask(SupabaseService::getCompanyId()), companyA);
    runTask(SupabaseService::signIn(ownerB, kPassword));
    EXPECT_EQ(runTask(SupabaseService::getCompanyId()), companyB);
    // Asked a second time so that a repeated lookup is held to the same answer as the first after
    // the switch.
    EXPECT_EQ(runTask(SupabaseService::getCompanyId()), companyB);

    runTask(SupabaseService::signOut());
    EXPECT_FALSE(SupabaseService::isSignedIn());
    EXPECT_EQ(runTask(SupabaseService::getCompanyId()), std::nullopt);
    // Without a user there is nobody to own a company, so the call gives nothing instead of
    // creating one or throwing.
    EXPECT_EQ(runTask(SupabaseService::getOrCreateCompanyId()), std::nullopt);
}

TEST_F(SupabaseServiceStackTest, TwoCallersThatFindNoCompanyEndWithOneNamedAfterTheAddress)
{
    const QString email = signUpOwner(QStringLiteral("race"));

    // QCoro tasks start when they are called, so both calls are under way before either result is
    // awaited.
    auto first = SupabaseService::getOrCreateCompanyId();
    auto second = SupabaseService::getOrCreateCompanyId();
    const std::optional<QString> firstId = runTask(std::move(first));
    const std::optional<QString> secondId = runTask(std::move(second));

    ASSERT_TRUE(firstId.has_value());
    EXPECT_EQ(firstId, secondId);
    const QJsonArray rows = companiesOfCurrentUser();
    // Equal ids alone would not show a surplus row, so the rows themselves are counted.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("id")).toString(), *firstId);
    // With no name suggested, the part of the address before the @ is used, here "race-" and the
    // twelve digits.
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("name")).toString(), email.section(QLatin1Char('@'), 0, 0));
}

TEST_F(SupabaseServiceStackTest, CreateCompanyReturnsTheExistingCompanyWhenTheBackendRefusesASecond)
{
    signUpOwner(QStringLiteral("second"));
    const QString created = runTask(SupabaseService::createCompany(QStringLiteral("First")));
    // The second name is not used: the caller gets the id of "First" and no error.
    EXPECT_EQ(runTask(SupabaseService::createCompany(QStringLiteral("Second"))), created);
    EXPECT_EQ(companiesOfCurrentUser().size(), 1);
}

TEST_F(SupabaseServiceStackTest, TheSessionIsKeptInTheCredentialStore)
{
    signUpOwner(QStringLiteral("persist"));
    // The key is taken from the running client's options, so the test does not depend on how it is
    // spelled.
    EXPECT_TRUE(sessions.contains(SupabaseService::client().options().sessionStorageKey));
}

} // namespace
