#include "backend/server/backend_server.h"

#include "backend/server/db/pg_error.h"
#include "backend/server/realtime/realtime_service.h"
#include "backend/server/storage/storage_error.h"

#include "backend/server/http/http_server.h"
#include "backend/server/http/worker_pool.h"

#include <QJsonObject>

namespace kestrel::backend {

namespace {

ApiResponse notFound()
{
    return ApiResponse::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}});
}

} // namespace

BackendServer::BackendServer(ServerOptions options, QByteArray jwtSecret)
{
    m_context.options = std::move(options);
    m_context.jwtSecret = std::move(jwtSecret);
    const ServerOptions &settings = m_context.options;
    m_pool = std::make_unique<PgPool>(settings.databaseConnection.toUtf8(), settings.databaseConnections, settings.poolWaitMs,
                                      settings.statementTimeoutMs);
    m_context.pool = m_pool.get();
    m_workers = std::make_unique<WorkerPool>(settings.workers, QStringLiteral("worker"));

    m_routes.push_back({QStringLiteral("/rest/v1"), makeRestService(m_context)});
    m_routes.push_back({QStringLiteral("/auth/v1"), makeAuthService(m_context)});
    m_routes.push_back({QStringLiteral("/storage/v1"), makeStorageService(m_context)});
    m_routes.push_back({QStringLiteral("/functions/v1"), makeFunctionsService(m_context)});
    m_realtime = std::make_unique<RealtimeService>(m_context, this);

    HttpServer::Handlers handlers;
    // /health answers on the socket's own thread: it never waits for a worker or the database.
    handlers.inlineAnswer = [](const ApiRequest &request) -> std::optional<ApiResponse> {
        if (request.path == QLatin1String("/health"))
            return ApiResponse::json(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
        return std::nullopt;
    };
    handlers.bodyPlan = [this](const ApiRequest &request) -> BodyPlan {
        for (const Route &route : m_routes) {
            if (request.path == route.prefix || request.path.startsWith(route.prefix + QLatin1Char('/')))
                return route.service->bodyPlan(request, request.path.mid(route.prefix.size()));
        }
        return {};
    };
    handlers.serve = [this](const ApiRequest &request) {
        const PgPool::WaitFrom waitFrom(request.arrived);
        return serve(request);
    };
    RealtimeService *realtime = m_realtime.get();
    handlers.takeWebSocket = [realtime](QTcpSocket *socket) { realtime->takeSocket(socket); };
    handlers.webSocketOwner = realtime;
    handlers.refusal = [](int status, const QByteArray &target, const QByteArray &message) {
        // Uploads too large get the storage API's own answer.
        if (status == 413 && (target == "/storage/v1" || target.startsWith("/storage/v1/")))
            return StorageError::payloadTooLarge().response();
        return ApiResponse::json(status, QJsonObject{{QStringLiteral("message"), QString::fromLatin1(message)}});
    };
    m_http = std::make_unique<HttpServer>(settings.http, std::move(handlers), m_workers.get(), settings.ioThreads);
}

BackendServer::~BackendServer()
{
    // No new requests, then the ones in flight finish before the services go.
    m_http.reset();
    m_workers->waitForDone();
}

quint16 BackendServer::listen(QString *error)
{
    return m_http->listen(m_context.options.host, m_context.options.port, error);
}

ApiResponse BackendServer::serve(const ApiRequest &request)
{
    if (request.path == QLatin1String("/health"))
        return ApiResponse::json(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
    for (const Route &route : m_routes) {
        if (request.path == route.prefix || request.path.startsWith(route.prefix + QLatin1Char('/'))) {
            try {
                return route.service->handle(request, request.path.mid(route.prefix.size()));
            } catch (const HttpError &error) {
                return error.response();
            } catch (const PgError &error) {
                const int status = error.isConnectionFailure() || error.sqlstate() == QLatin1String("PGRST003") ? 503 : 500;
                return ApiResponse::json(status, QJsonObject{{QStringLiteral("code"), error.sqlstate()},
                                                             {QStringLiteral("message"), error.message()}});
            } catch (const std::exception &error) {
                qWarning("kestrel_backend: %s %s failed: %s", request.method.constData(), qPrintable(request.path),
                         error.what());
                return ApiResponse::json(500, QJsonObject{{QStringLiteral("message"), QStringLiteral("Internal server error")}});
            }
        }
    }
    return notFound();
}

} // namespace kestrel::backend
