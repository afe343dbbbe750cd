#pragma once

#include "app/shell/session_facts.h"

#include <QString>

#include <optional>

namespace kestrel {

// The route table's rules that keep the owner's half and the companion half apart and hold an
// unverified owner at the verification page. Every target passes the rules unchanged, so redirects
// never chain.
class AppRedirect {
public:
    // Where the program opens: "/login", "/w/clock", "/email-verified" or "/dashboard".
    static QString firstLocation(const SessionFacts &facts);
    // The location to go to instead, or none when the location (path and query) stands.
    static std::optional<QString> redirect(const SessionFacts &facts, const QString &location);
    // Reachable without any session: begins with a sign-in, recovery, legal or companion sign-in path.
    static bool isPublic(const QString &location);
};

} // namespace kestrel
