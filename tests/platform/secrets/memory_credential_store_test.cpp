/*
 * Runs a credential store through write, overwrite, read and remove, with each task driven to its
 * end before the next starts. The steps share one store, so later checks depend on earlier writes.
 */
#include "platform/secrets/memory_credential_store.h"

#include "tests/support/run_task.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace kestrel::secrets {
namespace {

TEST(MemoryCredentialStoreTest, KeepsReplacesAndRemovesPerKey)
{
    MemoryCredentialStore store;
    EXPECT_EQ(kestrel::test::runTask(store.read(QStringLiteral("session"))), std::nullopt);

    kestrel::test::runTask(store.write(QStringLiteral("session"), QStringLiteral("first")));
    kestrel::test::runTask(store.write(QStringLiteral("other"), QStringLiteral("kept")));
    kestrel::test::runTask(store.write(QStringLiteral("session"), QStringLiteral("second")));
    EXPECT_EQ(kestrel::test::runTask(store.read(QStringLiteral("session"))), QStringLiteral("second"));
    // An empty value is a value, not a missing key.
    kestrel::test::runTask(store.write(QStringLiteral("empty"), QString()));
    // Would fail on a missing key too, since an empty optional never equals a QString, even a null
    // one.
    EXPECT_EQ(kestrel::test::runTask(store.read(QStringLiteral("empty"))), QString());

    kestrel::test::runTask(store.remove(QStringLiteral("session")));
    // Removing an unknown key must not throw; an exception here would fail the test.
    kestrel::test::runTask(store.remove(QStringLiteral("never-written")));
    EXPECT_EQ(kestrel::test::runTask(store.read(QStringLiteral("session"))), std::nullopt);
    EXPECT_EQ(kestrel::test::runTask(store.read(QStringLiteral("other"))), QStringLiteral("kept"));
}

} // namespace
} // namespace kestrel::secrets
