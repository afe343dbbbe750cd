/*
 * Collects the sign-in state into a new value on each call and caches nothing. Without a current
 * user the three identity fields stay false, while the companion session is read either way.
 */
#include "app/shell/session_facts.h"

#include "app/core/identity_provider.h"
#include "app/account/auth_service.h"
#include "app/core/storage_service.h"
#include "platform/identity/identity_client.h"

namespace kestrel {

SessionFacts SessionFacts::current()
{
    SessionFacts facts;
    if (const auto &user = IdentityProvider::client().currentUser()) {
        facts.identityUser = true;
        facts.emailVerified = user->emailVerified;
        facts.onBypassList = AuthService::bypassesEmailVerification(user->email);
    }
    facts.companionSession = StorageService::getCompanionMemberId().has_value();
    return facts;
}

} // namespace kestrel
