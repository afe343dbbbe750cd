/*
 * Loads a session from the credential store and saves it back through one writer loop. save()
 * records the newest wanted value under a rising version number; the first caller becomes the
 * writer, and later callers wait until the written version reaches theirs. load() clears a value
 * it cannot parse by calling save() with none.
 */
#include "platform/supabase/session_persistence.h"

#include "platform/secrets/credential_store.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace kestrel::supabase {

namespace {
Q_LOGGING_CATEGORY(lcPersistence, "kestrel.supabase.auth")
}

SessionPersistence::SessionPersistence(secrets::CredentialStore *store, QString key, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_key(std::move(key))
{
}

QCoro::Task<std::optional<Session>> SessionPersistence::load()
{
    if (!m_store)
        co_return std::nullopt;
    std::optional<QString> text;
    try {
        text = co_await m_store->read(m_key);
    } catch (const std::exception &error) {
        qCWarning(lcPersistence, "Could not read the saved session: %s", error.what());
        co_return std::nullopt;
    }
    if (!text)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    std::optional<Session> session =
        document.isObject() ? Session::fromJson(document.object(), QDateTime::currentSecsSinceEpoch()) : std::nullopt;
    if (!session) {
        qCWarning(lcPersistence, "The saved session is unreadable; it is discarded.");
        co_await save(std::nullopt);
    }
    co_return session;
}

QCoro::Task<> SessionPersistence::save(std::optional<Session> session)
{
    if (!m_store)
        co_return;
    // No text means removal, so a sign-out takes the same ordered way as a refresh.
    m_wanted = session ? std::optional<QString>(QString::fromUtf8(QJsonDocument(session->toJson()).toJson(QJsonDocument::Compact)))
                       : std::nullopt;
    const quint64 version = ++m_wantedVersion;
    if (m_writing) {
        while (m_writtenVersion < version)
            co_await qCoro(this, &SessionPersistence::written);
        co_return;
    }
    m_writing = true;
    while (m_writtenVersion < m_wantedVersion) {
        // Version and value are copied before the wait, since another save() may replace both
        // meanwhile. If versions 2 and 3 are asked for during write 1, the loop writes 1, then 3,
        // and skips 2.
        const quint64 writing = m_wantedVersion;
        const std::optional<QString> value = m_wanted;
        try {
            if (value)
                co_await m_store->write(m_key, *value);
            else
                co_await m_store->remove(m_key);
        } catch (const std::exception &error) {
            qCWarning(lcPersistence, "Could not save the session: %s", error.what());
        }
        // A failed write also counts as written; otherwise the loop would retry endlessly and the
        // waiters would not return.
        m_writtenVersion = writing;
        Q_EMIT written();
    }
    m_writing = false;
}

} // namespace kestrel::supabase
