#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/api_response.h"
#include "backend/server/core/service.h"
#include "backend/server/db/pg_pool.h"

#include <QAbstractHttpServer>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace kestrel::backend {

class RealtimeService;

// The HTTP surface of the stand-in backend. Requests are copied off their socket and served on a
// worker pool, so a slow statement never holds up other clients.
class BackendServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit BackendServer(ServerOptions options, QByteArray jwtSecret);
    ~BackendServer() override;

    // Starts listening; returns the port, or 0 with error set.
    quint16 listen(QString *error);
    ServerContext &context() { return m_context; }

    // Serves one request synchronously: the road every socket request takes, callable from tests.
    ApiResponse serve(const ApiRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QString prefix;
        std::unique_ptr<Service> service;
    };

    ServerContext m_context;
    std::unique_ptr<PgPool> m_pool;
    std::vector<Route> m_routes;
    QThreadPool m_workers;
    std::unique_ptr<RealtimeService> m_realtime;
};

} // namespace kestrel::backend
