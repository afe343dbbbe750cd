#pragma once

#include <QString>

namespace kestrel::supabase {

// The events of the auth-state stream.
enum class AuthChangeEvent {
    InitialSession,
    SignedIn,
    SignedOut,
    TokenRefreshed,
    UserUpdated,
    PasswordRecovery,
};

// The official clients' names ("INITIAL_SESSION", "SIGNED_IN", ...), for logs and tests.
QString toString(AuthChangeEvent event);

} // namespace kestrel::supabase
