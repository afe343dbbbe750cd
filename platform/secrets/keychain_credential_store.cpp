#include "platform/secrets/keychain_credential_store.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

namespace kestrel::secrets {

namespace {

// The error text names the key and the service's own reason, never the value.
[[noreturn]] void fail(const QKeychain::Job &job, const QString &key)
{
    if (job.error() == QKeychain::NoBackendAvailable) {
        throw CredentialStoreException(
            QStringLiteral("No secret service is running, so \"%1\" cannot be kept: start the desktop's keyring "
                           "(for example gnome-keyring) and try again. (%2)")
                .arg(key, job.errorString())
                .toStdString());
    }
    throw CredentialStoreException(
        QStringLiteral("The secret service refused \"%1\": %2").arg(key, job.errorString()).toStdString());
}

template <typename Job>
QCoro::Task<> run(Job &job)
{
    job.setAutoDelete(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await run(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        fail(job, key);
    co_return job.textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await run(job);
    if (job.error() != QKeychain::NoError)
        fail(job, key);
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await run(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        fail(job, key);
}

} // namespace kestrel::secrets
