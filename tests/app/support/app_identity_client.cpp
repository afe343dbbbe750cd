/*
 * Builds an identity client from the stack's environment, with demo values for an empty key or
 * project, and installs it for the app while the caller owns it.
 */
#include "tests/app/support/app_identity_client.h"

#include "app/core/identity_provider.h"
#include "tests/backend/support/stack_env.h"

namespace kestrel::test {

std::unique_ptr<identity::IdentityClient> installAppIdentityClient(secrets::CredentialStore &store, const QString &host)
{
    const StackEnv &env = StackEnv::get();
    identity::IdentityOptions options;
    options.apiKey = env.identityApiKey.isEmpty() ? QStringLiteral("any-key") : env.identityApiKey;
    options.projectId = env.identityProjectId.isEmpty() ? QStringLiteral("demo-kestrel") : env.identityProjectId;
    options.authDomain = QStringLiteral("kestrel-auth.example.com");
    options.emulatorHost = host.isEmpty() ? env.identityEmulatorHost : host;
    auto client = std::make_unique<identity::IdentityClient>(options, store);
    // The provider gets the bare address, which stays valid when the unique_ptr moves to the
    // caller.
    IdentityProvider::setClientForTesting(client.get());
    return client;
}

} // namespace kestrel::test
