#pragma once

#include "platform/secrets/memory_credential_store.h"
#include "platform/supabase/auth_user.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

namespace kestrel::test {

// The app's backend gateway pointed at a test stack, with the preferences file in a folder of
// its own. The session is kept in a memory store, so `restart` can play a program restart.
class AppBackendSession {
public:
    static const QString kPassword;

    AppBackendSession(QString backendUrl, QByteArray anonKey);
    ~AppBackendSession();

    // Signs a new owner up, which signs them in; their backend user.
    supabase::User signUpOwner(const QString &tag);
    void signIn(const QString &email);
    // A new shared client that restores the persisted session, as a restarted program does.
    void restart();

    QString preferencesPath() const;

private:
    void installStart();

    QString m_backendUrl;
    QByteArray m_anonKey;
    QTemporaryDir m_dataFolder;
    secrets::MemoryCredentialStore m_sessions;
};

// One row as JSON, read as the database superuser (empty when there is none).
QJsonObject superuserRow(const QString &table, const QString &keyColumn, const QString &key);

} // namespace kestrel::test
