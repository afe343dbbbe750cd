#pragma once

#include "platform/router/route.h"

#include <vector>

namespace kestrel {

// The owner shell's back-office pages: expenses, funds, team, timesheets, compliance and SARS.
std::vector<router::Route> backOfficeRoutes();

} // namespace kestrel
