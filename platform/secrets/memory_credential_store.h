#pragma once

#include "platform/secrets/credential_store.h"

#include <QHash>

namespace kestrel::secrets {

// Keeps secrets in memory for the life of the object: for tests and for runs without a secret service.
class MemoryCredentialStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool contains(const QString &key) const { return m_values.contains(key); }

private:
    QHash<QString, QString> m_values;
};

} // namespace kestrel::secrets
