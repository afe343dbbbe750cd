#pragma once

#include "platform/secrets/credential_store.h"

namespace kestrel::secrets {

// The system's secret service through qtkeychain: Windows Credential Manager, libsecret on Linux.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace kestrel::secrets
