#pragma once

namespace kestrel::identity {
class IdentityClient;
struct IdentityOptions;
}

namespace kestrel {

// The one identity provider client of the process, built from the build-time identity options and
// keeping its sign-in in the app's credential store.
class IdentityProvider {
public:
    static identity::IdentityClient &client();
    static identity::IdentityOptions builtInOptions();

    // Tests point the app at an emulator: `client` (owned by the test) stands in until reset with nullptr.
    static void setClientForTesting(identity::IdentityClient *client);
};

} // namespace kestrel
