/*
 * Drives the app's shared backend service against a test stack. The constructor redirects the data
 * folder, registers how a client is started and runs the first start; signing up and in then go
 * through that client. restart() repeats the last two steps over the same credential store, which
 * carries the session across. The service is global, so two of these objects alive at once would
 * replace each other's client.
 */
#include "tests/app/support/app_backend_session.h"

#include "app/core/app_data_folder.h"
#include "app/core/supabase_service.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

namespace kestrel::test {

const QString AppBackendSession::kPassword = QStringLiteral("settings-Passw0rd");

AppBackendSession::AppBackendSession(QString backendUrl, QByteArray anonKey)
    : m_backendUrl(std::move(backendUrl))
    , m_anonKey(std::move(anonKey))
{
    AppDataFolder::setPath(m_dataFolder.path());
    installStart();
    runTask(SupabaseService::initialize());
}

AppBackendSession::~AppBackendSession()
{
    SupabaseService::resetForTesting();
    AppDataFolder::setPath({});
}

void AppBackendSession::installStart()
{
    SupabaseService::resetForTesting();
    const QString url = m_backendUrl;
    const QByteArray key = m_anonKey;
    // The start function copies the URL and key but keeps only this address, so the destructor
    // resets the service before the store goes.
    secrets::CredentialStore *store = &m_sessions;
    SupabaseService::setClientStart([url, key, store] { return SupabaseService::startClient(url, key, store); });
}

supabase::User AppBackendSession::signUpOwner(const QString &tag)
{
    // Twelve hex digits of a fresh UUID keep addresses apart when tests or runs reuse a tag.
    const QString email = QStringLiteral("%1-%2@example.com").arg(tag, QUuid::createUuid().toString(QUuid::Id128).left(12));
    const supabase::AuthResponse response = runTask(SupabaseService::signUp(email, kPassword));
    EXPECT_TRUE(response.session.has_value()) << "the stand-in signs a new owner in at once";
    return *response.user;
}

void AppBackendSession::signIn(const QString &email)
{
    runTask(SupabaseService::signIn(email, kPassword));
}

void AppBackendSession::restart()
{
    installStart();
    runTask(SupabaseService::initialize());
}

QString AppBackendSession::preferencesPath() const
{
    return m_dataFolder.path();
}

QJsonObject superuserRow(const QString &table, const QString &keyColumn, const QString &key)
{
    // A bound parameter can carry a value but not an identifier, so the table and column go into
    // the text as they are. Comparing as text lets `key` match uuid and number columns alike.
    const QByteArray json = superuserQuery(
        QStringLiteral("select row_to_json(t)::text from public.%1 t where %2::text = $1").arg(table, keyColumn).toUtf8(),
        {key.toUtf8()});
    return QJsonDocument::fromJson(json).object();
}

} // namespace kestrel::test
