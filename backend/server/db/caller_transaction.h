#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/caller.h"
#include "backend/server/db/pg_pool.h"

#include <functional>

namespace kestrel::backend {

// Runs work in one transaction as the caller's role, with the caller's claims set for the
// transaction only, so auth.uid() and the row-level security policies decide what it reaches.
// Commits when the work returns, rolls back when it throws (and rethrows).
void runAsCaller(PgPool &pool, const Caller &caller, const ApiRequest &request, bool readOnly,
                 const std::function<void(PgConnection &)> &work);

} // namespace kestrel::backend
