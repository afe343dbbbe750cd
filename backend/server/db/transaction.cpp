/*
 * Wraps a callback in BEGIN and COMMIT, read-only on request, and swallows a PgError from ROLLBACK
 * so that the caller sees the first error.
 */
#include "backend/server/db/transaction.h"

#include "backend/server/db/pg_error.h"

namespace kestrel::backend {

void inTransaction(PgConnection &connection, bool readOnly, const std::function<void()> &work)
{
    connection.exec(readOnly ? "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY" : "BEGIN");
    try {
        work();
        // Inside the try, so a failed COMMIT takes the rollback path too.
        connection.exec("COMMIT");
    } catch (...) {
        if (connection.isHealthy()) {
            try {
                connection.exec("ROLLBACK");
            } catch (const PgError &) {
                // The pool drops a connection that is not idle.
            }
        }
        throw;
    }
}

} // namespace kestrel::backend
