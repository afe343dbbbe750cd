#pragma once

#include "backend/server/core/api_response.h"
#include "backend/server/db/caller_transaction.h"

#include <variant>

namespace kestrel::backend::rest {

// A request's answer, or the one statement to run as the caller that makes it.
using Outcome = std::variant<ApiResponse, CallerStatement>;

// Thrown when a request started on a socket's thread needs a connection held across statements:
// it is served on a worker instead.
struct NeedsWorker {};

} // namespace kestrel::backend::rest
