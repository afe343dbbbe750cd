/*
 * Passes each read, write and removal to the primary store until a failure shows that no secret
 * service is running, then to the fallback. The flag is never set back, so later calls skip the
 * primary store altogether.
 */
#include "app/core/fallback_credential_store.h"

#include <QDebug>

namespace kestrel {

FallbackCredentialStore::FallbackCredentialStore(std::unique_ptr<secrets::CredentialStore> primary,
                                                 std::unique_ptr<secrets::CredentialStore> fallback)
    : m_primary(std::move(primary))
    , m_fallback(std::move(fallback))
{
}

bool FallbackCredentialStore::switchOver(const secrets::CredentialStoreException &failure)
{
    // The failure is recognised by the start of its text, so that wording must stay in step with
    // the store that throws it. For other failures the caller rethrows.
    if (!QString::fromUtf8(failure.what()).startsWith(QStringLiteral("No secret service is running")))
        return false;
    // Calls that overlap may each fail on the primary store; the later ones still get true but do
    // not repeat the message.
    if (!m_usesFallback) {
        m_usesFallback = true;
        qDebug().noquote() << "No secret service is running: sign-ins are kept in memory and end with the program.";
    }
    return true;
}

QCoro::Task<std::optional<QString>> FallbackCredentialStore::read(QString key)
{
    if (!m_usesFallback) {
        try {
            co_return co_await m_primary->read(key);
        } catch (const secrets::CredentialStoreException &failure) {
            if (!switchOver(failure))
                throw;
        }
    }
    // Awaited after the handler has ended, since co_await is not allowed inside a catch block.
    co_return co_await m_fallback->read(key);
}

QCoro::Task<> FallbackCredentialStore::write(QString key, QString value)
{
    if (!m_usesFallback) {
        try {
            co_await m_primary->write(key, value);
            co_return;
        } catch (const secrets::CredentialStoreException &failure) {
            if (!switchOver(failure))
                throw;
        }
    }
    co_await m_fallback->write(key, value);
}

QCoro::Task<> FallbackCredentialStore::remove(QString key)
{
    if (!m_usesFallback) {
        try {
            co_await m_primary->remove(key);
            co_return;
        } catch (const secrets::CredentialStoreException &failure) {
            if (!switchOver(failure))
                throw;
        }
    }
    co_await m_fallback->remove(key);
}

} // namespace kestrel
