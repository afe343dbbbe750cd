#include "platform/supabase/supabase_client.h"

namespace kestrel::supabase {

SupabaseClient::SupabaseClient(QString projectUrl, QByteArray anonKey, ClientOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_gateway(new HttpGateway(std::move(projectUrl), std::move(anonKey), this))
    , m_auth(new AuthClient(*m_gateway, m_options, this))
    , m_storage(new StorageClient(*m_gateway, m_options, this))
    , m_functions(new FunctionsClient(*m_gateway, m_options, this))
    , m_realtime(new RealtimeClient(*m_gateway, m_options, this))
{
}

SupabaseClient::~SupabaseClient() = default;

QCoro::Task<> SupabaseClient::initialize()
{
    co_return;
}

PostgrestQueryBuilder SupabaseClient::from(const QString &table)
{
    return PostgrestQueryBuilder(*m_gateway, table);
}

PostgrestFilterBuilder SupabaseClient::rpc(const QString &function, const RpcParams &params)
{
    return makeRpcBuilder(*m_gateway, function, params);
}

RealtimeChannel *SupabaseClient::channel(const QString &)
{
    return nullptr;
}

QCoro::Task<> SupabaseClient::removeChannel(RealtimeChannel *)
{
    co_return;
}

} // namespace kestrel::supabase
