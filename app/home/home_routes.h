#pragma once

#include "platform/router/route.h"

#include <vector>

namespace kestrel {

// The owner shell's home pages: dashboard, notifications and settings with the usage guide.
std::vector<router::Route> homeRoutes();

// Pages anyone may open, signed in or not: terms of use and privacy policy.
std::vector<router::Route> homePublicRoutes();

} // namespace kestrel
