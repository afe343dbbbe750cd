#pragma once

#include "backend/server/db/pg_connection.h"

#include <functional>

namespace kestrel::backend {

// Runs work between BEGIN and COMMIT on one connection; rolls back and rethrows when it throws.
// A connection that broke is left for its owner to drop.
void inTransaction(PgConnection &connection, bool readOnly, const std::function<void()> &work);

} // namespace kestrel::backend
