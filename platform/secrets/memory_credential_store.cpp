/*
 * Answers from one hash without waiting on anything: a second write to a key replaces its value,
 * and an absent key reads as nullopt.
 */
#include "platform/secrets/memory_credential_store.h"

namespace kestrel::secrets {

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key)
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> MemoryCredentialStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryCredentialStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

} // namespace kestrel::secrets
