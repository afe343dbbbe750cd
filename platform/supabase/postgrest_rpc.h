#pragma once

#include "platform/supabase/http_gateway.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/query_encoding.h"

#include <QString>

namespace kestrel::supabase {

// Named arguments of a remote procedure, sent in the order given.
using RpcParams = JsonFields;

struct RpcOptions {
    // GET with the arguments in the query: read-only procedures only.
    bool get = false;
    // The count alone, no rows.
    bool head = false;
    CountMethod count = CountMethod::None;
};

// POST /rest/v1/rpc/<function> with the arguments as one JSON object. The result reaches the
// caller as the server sent it: rows, one object, a text or a bare number. Filters and `select`
// apply to set-returning procedures; `single()` asks for exactly one row.
PostgrestFilterBuilder makeRpcBuilder(HttpGateway &gateway, PostgrestRequest base, const QString &function,
                                      const RpcParams &params, const RpcOptions &options = {});
// The same POST with the arguments already written as one JSON object (by
// encoding::orderedObjectJson), so a large call can be written away from the caller's thread.
PostgrestFilterBuilder makeRpcBuilder(HttpGateway &gateway, PostgrestRequest base, const QString &function,
                                      QByteArray argumentsJson);

} // namespace kestrel::supabase
