/*
 * Pure arithmetic on a session and a clock the caller supplies; nothing here reads the time or
 * keeps state.
 */
#include "platform/supabase/auth_refresh_policy.h"

#include <algorithm>

namespace kestrel::supabase::auth_refresh {

std::chrono::milliseconds margin(const Session &session)
{
    const std::chrono::milliseconds halfLifetime = std::chrono::milliseconds(std::chrono::seconds(session.expiresIn)) / 2;
    return std::min<std::chrono::milliseconds>(90s, halfLifetime);
}

std::chrono::milliseconds delayUntilDue(const Session &session, std::chrono::milliseconds nowSinceEpoch)
{
    // A fresh 3600 s token is due after 3510 s, a fresh 60 s one after 30 s.
    return std::max(0ms, session.remaining(nowSinceEpoch) - margin(session));
}

std::chrono::milliseconds retryDelay(int attempt)
{
    // Attempt 7 waits 25.6 s; attempt 8 would wait 51.2 s and is cut to 30 s. The clamp keeps the
    // shift in range.
    const int doublings = std::clamp(attempt, 0, 8);
    return std::min<std::chrono::milliseconds>(200ms * (1 << doublings), 30s);
}

} // namespace kestrel::supabase::auth_refresh
