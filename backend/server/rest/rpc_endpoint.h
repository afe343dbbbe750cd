#pragma once

#include "backend/server/core/caller.h"
#include "backend/server/core/service.h"
#include "backend/server/rest/outcome.h"
#include "backend/server/rest/request_preferences.h"
#include "backend/server/rest/schema_catalog.h"

namespace kestrel::backend::rest {

// `/rest/v1/rpc/<name>`: POST with a JSON object of named arguments, or GET/HEAD with the
// arguments in the query (read-only). Called in named notation, so defaulted arguments may be
// left out. Scalars come back bare, composite rows as objects, sets as arrays, void as 204.
class RpcEndpoint {
public:
    // Without `mayBlock`, work that must hold a connection across statements throws NeedsWorker.
    static Outcome serve(ServerContext &context, const Catalog &catalog, const ApiRequest &request, const Caller &caller,
                         const QString &functionName, const RequestPreferences &prefs, bool mayBlock);
};

} // namespace kestrel::backend::rest
