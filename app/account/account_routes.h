#pragma once

#include "platform/router/route.h"

#include <vector>

namespace kestrel {

// The owner's public pages: sign-in, sign-up, e-mail verification and password recovery.
std::vector<router::Route> accountRoutes();

} // namespace kestrel
