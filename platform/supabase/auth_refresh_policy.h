#pragma once

#include "platform/supabase/auth_session.h"

#include <chrono>

namespace kestrel::supabase::auth_refresh {

using namespace std::chrono_literals;

// Renew this long before the access token expires: 90 s, or half the token's lifetime when that is
// shorter, so short-lived tokens are not renewed on every check.
std::chrono::milliseconds margin(const Session &session);

// How long until the session should be renewed; zero when it is due.
std::chrono::milliseconds delayUntilDue(const Session &session, std::chrono::milliseconds nowSinceEpoch);

// The longest the refresh timer sleeps at once, so a wake-up after suspend is noticed soon.
inline constexpr std::chrono::milliseconds kLongestSleep = 30s;

// Waits after the n-th failed try (0-based): 200 ms doubling, at most 30 s.
std::chrono::milliseconds retryDelay(int attempt);

} // namespace kestrel::supabase::auth_refresh
