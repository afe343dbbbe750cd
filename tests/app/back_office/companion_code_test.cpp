// Companion access codes: the alphabet and one draw per character, and how clashes are retried.
#include "app/back_office/team/companion_code.h"
#include "app/core/app_exception.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/support/run_task.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Index i of the alphabet for the i-th draw, round and round.
CompanionCode::Draw counting(QList<quint32> &bounds)
{
    // The lambda keeps a reference to the caller's list, so that list must outlive the Draw. Its
    // size is the only counter, which is why the position carries on from one make call to the
    // next.
    return [&bounds](quint32 bound) {
        bounds.append(bound);
        // The bound is already appended here, so the first draw gives (1 - 1) % 32 = 0, and the
        // 33rd gives 32 % 32 = 0 and starts the alphabet again.
        return static_cast<quint32>((bounds.size() - 1) % 32);
    };
}

TEST(CompanionCode, EachCharacterIsOneDrawFromTheThirtyTwoSafeCharacters)
{
    EXPECT_EQ(CompanionCode::alphabet(), "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QList<quint32> bounds;
    const CompanionCode::Draw draw = counting(bounds);
    EXPECT_EQ(CompanionCode::make(draw), "ABCDEFGH");
    EXPECT_EQ(CompanionCode::make(draw), "JKLMNPQR") << "I and O never occur";
    EXPECT_EQ(CompanionCode::make(draw), "STUVWXYZ");
    EXPECT_EQ(CompanionCode::make(draw), "23456789") << "0 and 1 never occur";
    // With parentheses this is a list of 32 entries that each hold 32: four codes of eight
    // characters, each drawn once with bound 32.
    EXPECT_EQ(bounds, QList<quint32>(32, 32)) << "one uniform draw from 0 to 31 per character";

    // The system generator: every code well formed, and no two of a few hundred alike.
    QSet<QString> seen;
    for (int i = 0; i < 300; ++i) {
        const QString code = CompanionCode::make();
        ASSERT_EQ(code.size(), 8);
        for (const QChar c : code)
            ASSERT_TRUE(CompanionCode::alphabet().contains(c));
        seen.insert(code);
    }
    // With uniform draws there are 32^8, about 1.1 million million, codes. A repeat among 300 is
    // possible in principle but has a chance of less than one in ten million.
    EXPECT_EQ(seen.size(), 300);
}

// Installs the counting draw for each test, so the codes come in a known order, and records every
// code an attempt receives.
class CompanionCodeClashes : public ::testing::Test {
protected:
    QList<quint32> bounds;
    QStringList tried;

    void SetUp() override { CompanionCode::setDrawForTesting(counting(bounds)); }
    // Handing back an empty Draw drops the lambda that refers to `bounds` before the fixture's
    // members are destroyed.
    void TearDown() override { CompanionCode::setDrawForTesting({}); }

    // An attempt that fails with `failure(code)` for the first `failures` codes, then stores.
    CompanionCode::Attempt failing(int failures, std::function<void(const QString &)> failure)
    {
        // The code is taken by value, so the coroutine frame owns its copy.
        return [this, failures, failure](QString code) -> QCoro::Task<QJsonObject> {
            tried.append(code);
            // The code is already in the list when it is counted: with `failures` 1, the first
            // attempt sees 1 <= 1 and throws, the second sees 2 and stores. A test that runs twice
            // must therefore clear `tried` in between.
            if (tried.size() <= failures)
                failure(code);
            co_return QJsonObject{{"companion_ref", code}};
        };
    }
    static void duplicate(const QString &code)
    {
        throw supabase::PostgrestException(
            "duplicate key value violates unique constraint \"team_members_companion_ref_key\"", 409, "23505",
            QStringLiteral("Key (companion_ref)=(%1) already exists.").arg(code));
    }
};

TEST_F(CompanionCodeClashes, ATakenCodeIsRetriedWithAFreshOne)
{
    const QJsonObject stored = runTask(CompanionCode::storeWithFreshCode(failing(1, duplicate)));
    EXPECT_EQ(tried, QStringList({"ABCDEFGH", "JKLMNPQR"}));
    EXPECT_EQ(stored.value("companion_ref").toString(), "JKLMNPQR");

    // Only the attempt count starts afresh. The draw goes on from index 16, so this run begins
    // with STUVWXYZ.
    tried.clear();
    runTask(CompanionCode::storeWithFreshCode(failing(5, duplicate)));
    EXPECT_EQ(tried.size(), 6) << "the sixth attempt may still succeed";
}

TEST_F(CompanionCodeClashes, SixClashesEndWithTheMessage)
{
    try {
        runTask(CompanionCode::storeWithFreshCode(failing(6, duplicate)));
        ADD_FAILURE() << "expected a failure";
    } catch (const AppException &error) {
        EXPECT_EQ(error.message(), "Failed to generate unique companion ref");
        EXPECT_FALSE(error.message().contains(tried.last()));
    }
    EXPECT_EQ(tried.size(), 6);
}

TEST_F(CompanionCodeClashes, OtherFailuresAreNotRetriedAndNeverShowTheCode)
{
    const auto network = [](const QString &) { throw supabase::TransportException("Connection refused"); };
    EXPECT_THROW(runTask(CompanionCode::storeWithFreshCode(failing(1, network))), supabase::TransportException);
    EXPECT_EQ(tried.size(), 1);

    tried.clear();
    // The details quote the code here, so the checks below can tell whether it was masked on the
    // way out.
    const auto quoting = [](const QString &code) {
        throw supabase::PostgrestException("new row violates check constraint", 400, "23514",
                                           QStringLiteral("Failing row contains (m-1, %1, t).").arg(code));
    };
    try {
        runTask(CompanionCode::storeWithFreshCode(failing(1, quoting)));
        ADD_FAILURE() << "expected a failure";
    } catch (const supabase::PostgrestException &error) {
        EXPECT_EQ(tried.size(), 1);
        EXPECT_EQ(error.code(), "23514") << "the backend's failure, only masked";
        EXPECT_FALSE(error.details().contains(tried.first()));
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(tried.first()));
    }
}

} // namespace
