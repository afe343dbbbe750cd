/*
 * Builds one gateway and the auth, storage, functions and realtime services on top of it, all as
 * child objects of the client. Table and procedure calls return builders prepared with a /rest/v1
 * path and the configured timeout, while channel calls pass to the realtime client. The gateway
 * gets its access token from the auth service through a callback.
 */
#include "platform/supabase/supabase_client.h"

namespace kestrel::supabase {

// Members are initialised in header order: m_options and m_gateway must stay declared before the
// services, which receive references to them here.
SupabaseClient::SupabaseClient(QString projectUrl, QByteArray anonKey, ClientOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_gateway(new HttpGateway(std::move(projectUrl), std::move(anonKey), this))
    , m_auth(new AuthClient(*m_gateway, m_options, this))
    , m_storage(new StorageClient(*m_gateway, m_options, this))
    , m_functions(new FunctionsClient(*m_gateway, m_options, this))
    , m_realtime(new RealtimeClient(*m_gateway, m_options, this))
{
    // Set last because it needs the finished auth client; it captures that pointer, not `this`.
    m_gateway->setAccessTokenProvider([auth = m_auth] { return auth->accessToken(); });
}

SupabaseClient::~SupabaseClient() = default;

QCoro::Task<> SupabaseClient::initialize()
{
    co_await m_auth->restoreSession();
}

PostgrestQueryBuilder SupabaseClient::from(const QString &table)
{
    return PostgrestQueryBuilder(*m_gateway, PostgrestRequest::forPath(QStringLiteral("/rest/v1/") + table,
                                                                        m_options.requestTimeout));
}

PostgrestFilterBuilder SupabaseClient::rpc(const QString &function, const RpcParams &params, const RpcOptions &options)
{
    return makeRpcBuilder(*m_gateway, PostgrestRequest::forPath(QStringLiteral("/rest/v1"), m_options.requestTimeout),
                          function, params, options);
}

PostgrestFilterBuilder SupabaseClient::rpcWithBody(const QString &function, QByteArray argumentsJson)
{
    return makeRpcBuilder(*m_gateway, PostgrestRequest::forPath(QStringLiteral("/rest/v1"), m_options.requestTimeout),
                          function, std::move(argumentsJson));
}

RealtimeChannel *SupabaseClient::channel(const QString &name)
{
    return m_realtime->channel(name);
}

QCoro::Task<> SupabaseClient::removeChannel(RealtimeChannel *channel)
{
    co_await m_realtime->removeChannel(channel);
}

} // namespace kestrel::supabase
