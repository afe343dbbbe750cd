#pragma once

#include "platform/router/route.h"

#include <vector>

namespace kestrel {

// The owner shell's customer pages: the client list with its form and client page.
std::vector<router::Route> customersRoutes();

} // namespace kestrel
