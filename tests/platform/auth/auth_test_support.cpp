/*
 * Gives the auth tests a recorder of auth events and helpers that build and drive clients.
 * Recording starts with the constructor, so a recorder has to exist before the call whose events a
 * test wants to see. The slot fills one list, and waitFor() keeps the event loop running while it
 * reads that list through count() and events().
 */
#include "tests/platform/auth/auth_test_support.h"

#include <QTest>
#include <QUuid>

namespace kestrel::test {

AuthEventRecorder::AuthEventRecorder(supabase::AuthClient &auth)
{
    connect(&auth, &supabase::AuthClient::authStateChanged, this,
            [this](supabase::AuthChangeEvent event, std::optional<supabase::Session> session) {
                m_events.append({event, std::move(session)});
            });
}

QList<supabase::AuthChangeEvent> AuthEventRecorder::events() const
{
    QList<supabase::AuthChangeEvent> events;
    for (const RecordedAuthEvent &recorded : m_events)
        events.append(recorded.event);
    return events;
}

int AuthEventRecorder::count(supabase::AuthChangeEvent event) const
{
    return static_cast<int>(events().count(event));
}

bool AuthEventRecorder::waitFor(supabase::AuthChangeEvent event, int times, std::chrono::milliseconds bound)
{
    // `times` is a total since construction: events already recorded count towards it.
    return QTest::qWaitFor([&] { return count(event) >= times; }, static_cast<int>(bound.count()));
}

QString uniqueEmail(const QString &tag)
{
    // The first 12 hex digits of a random UUID come before its version digit, so all 48 bits vary.
    return QStringLiteral("%1-%2@example.com").arg(tag, QUuid::createUuid().toString(QUuid::Id128).left(12));
}

std::unique_ptr<supabase::SupabaseClient> makeClient(const QString &backendUrl, const QByteArray &anonKey,
                                                     secrets::CredentialStore *store, bool autoRefresh)
{
    supabase::ClientOptions options;
    options.credentialStore = store;
    options.autoRefreshToken = autoRefresh;
    options.requestTimeout = std::chrono::seconds(15);
    return std::make_unique<supabase::SupabaseClient>(backendUrl, anonKey, options);
}

supabase::HttpAnswer sendThrough(supabase::SupabaseClient &client, supabase::HttpCall call)
{
    // Replaces whatever timeout the caller put in the call.
    call.timeout = std::chrono::seconds(15);
    return await(client.gateway().send(std::move(call)));
}

} // namespace kestrel::test
