#pragma once

#include "platform/router/route.h"

#include <vector>

namespace kestrel {

// The owner shell's sales pages: quotes, invoices and the product catalogue.
std::vector<router::Route> salesRoutes();

} // namespace kestrel
