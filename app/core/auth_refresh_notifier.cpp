/*
 * Turns an identity client's authStateChanged into a plain signal that carries no data.
 */
#include "app/core/auth_refresh_notifier.h"

#include "app/core/identity_provider.h"
#include "platform/identity/identity_client.h"

namespace kestrel {

AuthRefreshNotifier::AuthRefreshNotifier(QObject *parent)
    : AuthRefreshNotifier(IdentityProvider::client(), parent)
{
}

// With `this` as its context, the connection also ends when the notifier is destroyed.
AuthRefreshNotifier::AuthRefreshNotifier(identity::IdentityClient &identity, QObject *parent)
    : QObject(parent)
    , m_subscription(connect(&identity, &identity::IdentityClient::authStateChanged, this,
                             [this] { Q_EMIT notified(); }))
{
}

AuthRefreshNotifier::~AuthRefreshNotifier()
{
    dispose();
}

void AuthRefreshNotifier::dispose()
{
    // Disconnecting a second time has no effect, so the destructor may follow an explicit
    // dispose().
    disconnect(m_subscription);
}

} // namespace kestrel
