#pragma once

#include "platform/supabase/client_options.h"
#include "platform/supabase/http_gateway.h"
#include "platform/supabase/storage_bucket.h"

#include <QObject>

namespace kestrel::supabase {

// The file storage surface (/storage/v1): objects are reached bucket by bucket.
class StorageClient : public QObject {
    Q_OBJECT
public:
    StorageClient(HttpGateway &gateway, const ClientOptions &options, QObject *parent = nullptr);

    StorageBucket from(const QString &bucketId) const;

private:
    HttpGateway &m_gateway;
    const ClientOptions &m_options;
};

} // namespace kestrel::supabase
