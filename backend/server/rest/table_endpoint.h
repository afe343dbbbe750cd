#pragma once

#include "backend/server/core/caller.h"
#include "backend/server/core/service.h"
#include "backend/server/rest/outcome.h"
#include "backend/server/rest/request_preferences.h"
#include "backend/server/rest/schema_catalog.h"

namespace kestrel::backend::rest {

// `/rest/v1/<table>`: GET/HEAD read, POST insert or upsert, PATCH update, DELETE; each in one
// transaction as the caller's role.
class TableEndpoint {
public:
    // Without `mayBlock`, work that must hold a connection across statements throws NeedsWorker.
    static Outcome serve(ServerContext &context, const Catalog &catalog, const ApiRequest &request, const Caller &caller,
                         const QString &tableName, const RequestPreferences &prefs, bool mayBlock);
};

} // namespace kestrel::backend::rest
