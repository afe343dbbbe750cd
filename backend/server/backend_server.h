#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/api_response.h"
#include "backend/server/core/service.h"
#include "backend/server/db/pg_pool.h"
#include "backend/server/http/http_server.h"

#include <QObject>

#include <memory>
#include <vector>

namespace kestrel::backend {

class RealtimeService;
class WorkerPool;

// The HTTP surface of the stand-in backend. Sockets are read on a few I/O threads. A request that
// needs one statement is sent to the database from there and answered when its result arrives;
// the rest are served on a worker pool. Either way a slow statement never holds up other clients.
class BackendServer final : public QObject {
    Q_OBJECT
public:
    explicit BackendServer(ServerOptions options, QByteArray jwtSecret);
    ~BackendServer() override;

    // Starts listening; returns the port, or 0 with error set.
    quint16 listen(QString *error);
    ServerContext &context() { return m_context; }

    // Serves one request synchronously: the road every socket request takes, callable from tests.
    ApiResponse serve(const ApiRequest &request);

private:
    struct Route {
        QString prefix;
        std::unique_ptr<Service> service;
    };
    const Route *routeOf(const ApiRequest &request) const;
    // Starts a request on its socket's thread when that cannot block.
    HttpServer::Started start(const ApiRequest &request);

    ServerContext m_context;
    std::unique_ptr<PgPool> m_pool;
    std::vector<Route> m_routes;
    std::unique_ptr<WorkerPool> m_workers;
    std::unique_ptr<RealtimeService> m_realtime;
    std::unique_ptr<HttpServer> m_http;
};

} // namespace kestrel::backend
