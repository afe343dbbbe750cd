// The app's credential store: without a secret service it keeps secrets in memory; a secret service
// that refuses is still an error.
#include "app/core/fallback_credential_store.h"
#include "platform/secrets/memory_credential_store.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrel;
using test::runTask;

// Stands in for a keychain that fails at every operation. The exception type is the same
// throughout, so the reason text is all that tells an absent service from a refusing one in the
// tests below.
class FailingStore final : public secrets::CredentialStore {
public:
    explicit FailingStore(std::string reason)
        : m_reason(std::move(reason))
    {
    }
    // Raised before each throw, so failed attempts count.
    int calls = 0;
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        ++calls;
        throw secrets::CredentialStoreException(m_reason);
        // Never reached, but a co_return makes this a coroutine: the exception is stored in the
        // task and appears when it is awaited, not at the call.
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override
    {
        ++calls;
        throw secrets::CredentialStoreException(m_reason);
        co_return;
    }
    QCoro::Task<> remove(QString) override
    {
        ++calls;
        throw secrets::CredentialStoreException(m_reason);
        co_return;
    }

private:
    std::string m_reason;
};

TEST(FallbackCredentialStoreTest, WithoutASecretServiceSecretsLiveInMemoryFromThenOn)
{
    auto primary = std::make_unique<FailingStore>("No secret service is running, so \"k\" cannot be kept");
    // The store takes ownership on the next line, so this pointer is valid only as long as the
    // store lives.
    FailingStore *keychain = primary.get();
    FallbackCredentialStore store(std::move(primary), std::make_unique<secrets::MemoryCredentialStore>());

    // The keychain fails inside this call, yet the write succeeds: the token goes to memory at
    // once.
    runTask(store.write(QStringLiteral("session"), QStringLiteral("token")));
    EXPECT_TRUE(store.usesFallback());
    EXPECT_EQ(runTask(store.read(QStringLiteral("session"))), std::optional<QString>(QStringLiteral("token")));
    runTask(store.remove(QStringLiteral("session")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("session"))), std::nullopt);
    // Four operations ran, and only the first reached the keychain.
    EXPECT_EQ(keychain->calls, 1) << "the keychain is not asked again";
}

TEST(FallbackCredentialStoreTest, ARefusingSecretServiceIsReported)
{
    FallbackCredentialStore store(std::make_unique<FailingStore>("The secret service refused \"k\": locked"),
                                  std::make_unique<secrets::MemoryCredentialStore>());
    EXPECT_THROW(runTask(store.write(QStringLiteral("session"), QStringLiteral("token"))),
                 secrets::CredentialStoreException);
    // A refusal must not switch the store to memory, or the secret would silently be lost when the
    // program ends.
    EXPECT_FALSE(store.usesFallback());
}

} // namespace
