/*
 * Hands out bucket handles that copy the timeout; the gateway and options are held by reference
 * and must outlive the client.
 */
#include "platform/supabase/storage_client.h"

namespace kestrel::supabase {

StorageClient::StorageClient(HttpGateway &gateway, const ClientOptions &options, QObject *parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_options(options)
{
}

StorageBucket StorageClient::from(const QString &bucketId) const
{
    return StorageBucket(m_gateway, bucketId, m_options.requestTimeout);
}

} // namespace kestrel::supabase
