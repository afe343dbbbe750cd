#pragma once

#include "platform/identity/identity_client.h"
#include "platform/secrets/credential_store.h"

#include <QString>

#include <memory>

namespace kestrel::test {

// An identity client on the shared stack's emulator (or on `host`, e.g. a slow proxy in front of
// it), installed as the app's one. Uninstall it with IdentityProvider::setClientForTesting(nullptr)
// before it goes.
std::unique_ptr<identity::IdentityClient> installAppIdentityClient(secrets::CredentialStore &store,
                                                                   const QString &host = {});

} // namespace kestrel::test
