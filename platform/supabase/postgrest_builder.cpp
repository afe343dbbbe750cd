/*
 * Appends the function name to the rpc path; the returned builder keeps a pointer to the gateway,
 * which must outlive it.
 */
#include "platform/supabase/postgrest_builder.h"

namespace kestrel::supabase {

PostgrestFilterBuilder makeRpcBuilder(HttpGateway &gateway, const QString &function, const RpcParams &)
{
    return PostgrestFilterBuilder(gateway, QStringLiteral("/rest/v1/rpc/") + function);
}

} // namespace kestrel::supabase
