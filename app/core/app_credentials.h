#pragma once

#include <memory>

namespace kestrel::secrets {
class CredentialStore;
}

namespace kestrel {

// The credential store of the process: the backend session, the identity sign-in and the employee
// access code live here, never in the preferences file. The system keychain, or memory when no
// secret service runs.
class AppCredentials {
public:
    static secrets::CredentialStore &store();
    static std::shared_ptr<secrets::CredentialStore> shared();
};

} // namespace kestrel
