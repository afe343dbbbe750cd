#pragma once

#include "platform/supabase/auth_session.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace kestrel::secrets {
class CredentialStore;
}

namespace kestrel::supabase {

// Keeps the session as JSON under one key of the credential store. Writes go out one at a time in
// the order asked, so a sign-out never loses to a slower refresh write. Without a store it keeps
// nothing. A store that fails is reported (without the secret) and the session lives on in memory.
class SessionPersistence : public QObject {
    Q_OBJECT
public:
    SessionPersistence(secrets::CredentialStore *store, QString key, QObject *parent = nullptr);

    // The stored session; a stored value that is not a session is removed and gives none.
    QCoro::Task<std::optional<Session>> load();
    // Stores the session, or removes it for none; returns once this value or a later one is written.
    QCoro::Task<> save(std::optional<Session> session);

Q_SIGNALS:
    void written();

private:
    secrets::CredentialStore *m_store;
    QString m_key;
    std::optional<QString> m_wanted;
    quint64 m_wantedVersion = 0;
    quint64 m_writtenVersion = 0;
    bool m_writing = false;
};

} // namespace kestrel::supabase
