#include "platform/secrets/keychain_credential_store.h"

#include "tests/support/run_task.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace kestrel::secrets {
namespace {

// Machines without a desktop session (CI, this build machine) have no D-Bus session and so no secret
// service: every call must fail at once with the sentence that says so, never hang.
class KeychainWithoutSecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override
    {
        if (!m_savedBus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedBus);
    }

private:
    QByteArray m_savedBus;
};

TEST_F(KeychainWithoutSecretServiceTest, ReadAndWriteFailWithTheNoSecretServiceSentence)
{
    KeychainCredentialStore store(QStringLiteral("kestrel-tests"));
    const std::pair<const char *, std::function<QCoro::Task<>()>> calls[] = {
        {"read", [&store]() -> QCoro::Task<> { co_await store.read(QStringLiteral("session")); }},
        {"write", [&store]() -> QCoro::Task<> { co_await store.write(QStringLiteral("session"), QStringLiteral("token-value")); }},
    };
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            kestrel::test::runTask(call());
            ADD_FAILURE() << "expected a CredentialStoreException";
        } catch (const CredentialStoreException &error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("No secret service is running"), std::string::npos) << text;
            EXPECT_NE(text.find("session"), std::string::npos) << text; // names the key
            EXPECT_EQ(text.find("token-value"), std::string::npos) << text; // never the secret
        }
    }
}

} // namespace
} // namespace kestrel::secrets
