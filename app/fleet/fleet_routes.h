#pragma once

#include "platform/router/route.h"

#include <vector>

namespace kestrel {

// The fleet's screens inside the owner shell.
std::vector<router::Route> fleetRoutes();

} // namespace kestrel
