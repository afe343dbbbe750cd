#pragma once

#include "platform/router/route.h"

#include <vector>

namespace kestrel {

// The companion's public page: sign-in with an access code.
std::vector<router::Route> companionPublicRoutes();

// The companion shell's pages under "/w/".
std::vector<router::Route> companionRoutes();

} // namespace kestrel
