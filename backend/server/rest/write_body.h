#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/rest/schema_catalog.h"
#include "backend/server/rest/sql_builder.h"

#include <QJsonDocument>

#include <optional>

namespace kestrel::backend::rest {

// The JSON body of a write. Bad JSON is PGRST102; a key that is not a column of the table is
// PostgreSQL's own 42703 (`column "x" of relation "t" does not exist`).
class WriteBodyReader {
public:
    // Refuses a Content-Type other than JSON (PGRST107, 415).
    static void checkContentType(const ApiRequest &request);
    static QJsonDocument parse(const QByteArray &body);

    // POST: an object or an array of objects. With `columns`, only those keys are read. With
    // missingDefault, rows whose keys differ are split so absent columns take their DEFAULT.
    static QList<WriteBody> forInsert(const TableInfo &table, const QByteArray &body,
                                      const std::optional<QStringList> &columns, bool missingDefault);
    // PATCH: one object.
    static WriteBody forUpdate(const TableInfo &table, const QByteArray &body);
};

} // namespace kestrel::backend::rest
