/*
 * Maps each auth event to its fixed upper-case text through a single switch.
 */
#include "platform/supabase/auth_change_event.h"

namespace kestrel::supabase {

QString toString(AuthChangeEvent event)
{
    switch (event) {
    case AuthChangeEvent::InitialSession:
        return QStringLiteral("INITIAL_SESSION");
    case AuthChangeEvent::SignedIn:
        return QStringLiteral("SIGNED_IN");
    case AuthChangeEvent::SignedOut:
        return QStringLiteral("SIGNED_OUT");
    case AuthChangeEvent::TokenRefreshed:
        return QStringLiteral("TOKEN_REFRESHED");
    case AuthChangeEvent::UserUpdated:
        return QStringLiteral("USER_UPDATED");
    case AuthChangeEvent::PasswordRecovery:
        return QStringLiteral("PASSWORD_RECOVERY");
    }
    // Reached only by a value outside the enumerators; with no default label, compilers that check
    // switches can point out a newly added event.
    return QStringLiteral("UNKNOWN");
}

} // namespace kestrel::supabase
