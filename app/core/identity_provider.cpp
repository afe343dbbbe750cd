/*
 * Hands out the one identity client of the process, built on first use from the build settings and
 * the shared credential store. A client set for testing takes its place.
 */
#include "app/core/identity_provider.h"

#include "app/core/app_credentials.h"
#include "app/core/build_settings.h"
#include "platform/identity/identity_client.h"

namespace kestrel {

identity::IdentityOptions IdentityProvider::builtInOptions()
{
    identity::IdentityOptions options;
    options.apiKey = BuildSettings::firebaseApiKey();
    options.appId = BuildSettings::firebaseAppId();
    options.messagingSenderId = BuildSettings::firebaseMessagingSenderId();
    options.projectId = BuildSettings::firebaseProjectId();
    options.authDomain = BuildSettings::firebaseAuthDomain();
    options.storageBucket = BuildSettings::firebaseStorageBucket();
    options.emulatorHost = BuildSettings::firebaseAuthEmulatorHost();
    return options;
}

namespace {
// Borrowed, not owned: whoever sets it must keep it alive while it is in use, and setting null
// brings back the built-in client.
identity::IdentityClient *g_testClient = nullptr;
}

void IdentityProvider::setClientForTesting(identity::IdentityClient *client)
{
    g_testClient = client;
}

identity::IdentityClient &IdentityProvider::client()
{
    // Checked on each call and before the static, so the real client is not built while a test
    // client is set.
    if (g_testClient)
        return *g_testClient;
    // Lives as long as the process: the root listens to it until the very end.
    static auto *instance = new identity::IdentityClient(builtInOptions(), AppCredentials::store());
    return *instance;
}

} // namespace kestrel
