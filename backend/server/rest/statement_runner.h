#pragma once

#include "backend/server/core/api_response.h"
#include "backend/server/db/pg_connection.h"
#include "backend/server/rest/request_preferences.h"
#include "backend/server/rest/sql_builder.h"

#include <optional>

namespace kestrel::backend::rest {

// What a built statement answered: the rows as JSON text, how many, and the total when counted.
struct StatementResult {
    QByteArray json; // a JSON array of rows, or a bare value; "null" for SQL NULL
    qint64 rows = 0;
    std::optional<qint64> total;
};

StatementResult runStatement(PgConnection &connection, const Statement &statement);
// What a built statement's result says.
StatementResult statementResult(const PgResult &result, const Statement &statement);

// Adds another statement's rows to these (several inserts of one request).
void appendRows(StatementResult &into, const StatementResult &more);

// The one row of a singular request as an object; anything else is PGRST116 (406).
QByteArray singleObject(const StatementResult &result);

// A JSON body with the Data API's content type.
ApiResponse jsonBody(int status, QByteArray json, bool singular);

// The answer to a read: 200, or 206 when a counted page is smaller than the total, 416 past the
// end; Content-Range `first-last/total` (`*` without a count).
ApiResponse readResponse(const StatementResult &result, const RequestPreferences &prefs, qint64 offset);

} // namespace kestrel::backend::rest
