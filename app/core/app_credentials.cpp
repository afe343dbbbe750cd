/*
 * Builds one credential store on first use, pairing the keychain with a memory store, and gives
 * every caller that same instance.
 */
#include "app/core/app_credentials.h"

#include "app/core/fallback_credential_store.h"
#include "platform/secrets/keychain_credential_store.h"
#include "platform/secrets/memory_credential_store.h"

namespace kestrel {

std::shared_ptr<secrets::CredentialStore> AppCredentials::shared()
{
    static const std::shared_ptr<secrets::CredentialStore> instance = std::make_shared<FallbackCredentialStore>(
        std::make_unique<secrets::KeychainCredentialStore>(QStringLiteral("KestrelSA")),
        std::make_unique<secrets::MemoryCredentialStore>());
    return instance;
}

secrets::CredentialStore &AppCredentials::store()
{
    // The reference stays valid because the static pointer in shared() keeps the store alive.
    return *shared();
}

} // namespace kestrel
