#pragma once

#include "platform/supabase/auth_client.h"
#include "platform/supabase/client_options.h"
#include "platform/supabase/functions_client.h"
#include "platform/supabase/http_gateway.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/postgrest_rpc.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/storage_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>

namespace kestrel::supabase {

// A client of one backend project: data API, remote procedures, auth, storage, server functions
// and realtime, over one network access manager.
class SupabaseClient : public QObject {
    Q_OBJECT
public:
    SupabaseClient(QString projectUrl, QByteArray anonKey, ClientOptions options = {}, QObject *parent = nullptr);
    ~SupabaseClient() override;

    // Restores the persisted session; the client object itself is usable at once.
    QCoro::Task<> initialize();

    const ClientOptions &options() const { return m_options; }
    HttpGateway &gateway() { return *m_gateway; }

    PostgrestQueryBuilder from(const QString &table);
    // Parameters are sent in the order given.
    PostgrestFilterBuilder rpc(const QString &function, const RpcParams &params = {}, const RpcOptions &options = {});
    // A POST call whose arguments are already written as one JSON object.
    PostgrestFilterBuilder rpcWithBody(const QString &function, QByteArray argumentsJson);

    AuthClient &auth() { return *m_auth; }
    StorageClient &storage() { return *m_storage; }
    FunctionsClient &functions() { return *m_functions; }
    RealtimeClient &realtime() { return *m_realtime; }

    RealtimeChannel *channel(const QString &name);
    QCoro::Task<> removeChannel(RealtimeChannel *channel);

private:
    ClientOptions m_options;
    HttpGateway *m_gateway;
    AuthClient *m_auth;
    StorageClient *m_storage;
    FunctionsClient *m_functions;
    RealtimeClient *m_realtime;
};

} // namespace kestrel::supabase
