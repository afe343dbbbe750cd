#pragma once

#include "backend/server/core/api_response.h"
#include "backend/server/core/caller.h"
#include "backend/server/db/pg_error.h"

#include <QString>

namespace kestrel::backend::rest {

// The Data API's error body: {"code","message","details","hint"}, empty texts as null.
ApiResponse errorResponse(int status, const QString &code, const QString &message, const QString &details = {},
                          const QString &hint = {});

// Answers at once with errorResponse(...).
[[noreturn]] void raise(int status, const QString &code, const QString &message, const QString &details = {},
                        const QString &hint = {});

// The HTTP status the hosted service gives a PostgreSQL error. 42501 depends on the role the
// statement ran as: 401 for anon, 403 otherwise.
int statusForSqlstate(const QString &sqlstate, const QString &role);

// A PostgreSQL error passed through with its own SQLSTATE, message, detail and hint.
ApiResponse pgErrorResponse(const PgError &error, const QString &role);

// The gateway's 401 for a missing or wrong key, or the Data API's for a bad token.
ApiResponse callerFailureResponse(const CallerResolution &resolution);

} // namespace kestrel::backend::rest
