#include "backend/server/backend_server.h"

#include <QHttpServerResponse>
#include <QJsonObject>

namespace kestrel::backend {

BackendServer::BackendServer(ServerOptions options)
    : m_options(std::move(options))
{
    addRoutes();
}

void BackendServer::addRoutes()
{
    m_http.route(QStringLiteral("/health"), QHttpServerRequest::Method::Get,
                 [] { return QHttpServerResponse(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}}); });
}

quint16 BackendServer::listen(QString *error)
{
    const quint16 port = m_http.listen(m_options.host, m_options.port);
    if (port == 0 && error)
        *error = QStringLiteral("Cannot listen on %1:%2").arg(m_options.host.toString()).arg(m_options.port);
    return port;
}

} // namespace kestrel::backend
