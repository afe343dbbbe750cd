/*
 * Keeps each credential as one qtkeychain job under a fixed service name. Every operation builds a
 * job on its own coroutine frame, hands it to run() to start it and wait for its finished signal,
 * and then reads the job's error. A missing entry is an ordinary outcome for read and remove;
 * other errors go to fail(), which throws and picks its text by whether a secret service can be
 * reached.
 */
#include "platform/secrets/keychain_credential_store.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#ifdef KESTREL_SECRETS_USE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#endif

namespace kestrel::secrets {

namespace {

// Without a session bus qtkeychain reports only "Unknown error"; asking the bus ourselves lets the
// message say what is missing. Called on failures only.
bool noSecretService()
{
#ifdef KESTREL_SECRETS_USE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    QDBusConnectionInterface *names = bus.interface();
    const QDBusReply<QStringList> activatable = names->call(QStringLiteral("ListActivatableNames"));
    // A service that is not running but that the bus can start on demand counts as present, so one
    // match in either list is enough.
    for (const char *service : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"}) {
        const QString name = QString::fromLatin1(service);
        if (names->isServiceRegistered(name) || (activatable.isValid() && activatable.value().contains(name)))
            return false;
    }
    return true;
#else
    return false;
#endif
}

// The error text names the key and the service's own reason, never the value.
[[noreturn]] void fail(const QKeychain::Job &job, const QString &key)
{
    if (job.error() == QKeychain::NoBackendAvailable || noSecretService()) {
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
    // Jobs delete themselves after finishing by default; this one lives in the caller's coroutine
    // frame, and the caller still reads its error and data afterwards.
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
    // EntryNotFound passes as success, which keeps the promise that removing an absent key is no
    // error.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        fail(job, key);
}

} // namespace kestrel::secrets
