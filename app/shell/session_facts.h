#pragma once

#include <functional>

namespace kestrel {

// What the route table's rules read about who is using the program, taken afresh each time.
struct SessionFacts {
    using Source = std::function<SessionFacts()>;

    bool identityUser = false;     // the identity provider has a current user
    bool emailVerified = false;    // that user's address is verified
    bool onBypassList = false;     // that user's address is on the verification-bypass list
    bool companionSession = false; // a companion member id is stored

    // An identity user whose address is verified or on the bypass list.
    bool ownerSignedIn() const { return identityUser && (emailVerified || onBypassList); }
    // An identity user whose address is neither verified nor on the bypass list.
    bool ownerUnverified() const { return identityUser && !emailVerified && !onBypassList; }

    // Reads the identity provider, the bypass list and the local store.
    static SessionFacts current();
};

} // namespace kestrel
