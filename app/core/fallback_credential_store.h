#pragma once

#include "platform/secrets/credential_store.h"

#include <memory>

namespace kestrel {

// Uses the system's secret service and, once it turns out that none is running, keeps secrets in
// memory for the rest of the process (said once in the debug output): the program still works, but
// sign-ins do not survive a restart. A secret service that runs and refuses is still an error.
class FallbackCredentialStore final : public secrets::CredentialStore {
public:
    FallbackCredentialStore(std::unique_ptr<secrets::CredentialStore> primary,
                            std::unique_ptr<secrets::CredentialStore> fallback);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool usesFallback() const { return m_usesFallback; }

private:
    // True when the failure means there is no secret service at all; switches over then.
    bool switchOver(const secrets::CredentialStoreException &failure);

    std::unique_ptr<secrets::CredentialStore> m_primary;
    std::unique_ptr<secrets::CredentialStore> m_fallback;
    bool m_usesFallback = false;
};

} // namespace kestrel
