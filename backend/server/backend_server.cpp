/*
 * Builds the backend's parts in order of dependence and sends each request to a service by its
 * path prefix. The HTTP server first offers a request to start, which may answer at once, hand
 * back a pending statement or decline with an empty result. The other road is serve, which runs
 * the service's handle to the end and gives the 404 when no prefix fits. Both roads, and the
 * callbacks of a pending statement, pass through guarded, so a thrown error becomes the same
 * response wherever it arises. Services, workers and callbacks lean on m_context and m_routes,
 * which must outlive them.
 */
#include "backend/server/backend_server.h"

#include "backend/server/db/pg_error.h"
#include "backend/server/realtime/realtime_service.h"
#include "backend/server/storage/storage_error.h"

#include "backend/server/http/http_server.h"
#include "backend/server/http/worker_pool.h"

#include <QJsonObject>

namespace kestrel::backend {

namespace {

// What a service's failure becomes, the same on every road a request takes.
template<typename Work>
auto guarded(const QByteArray &method, const QString &path, Work &&work) -> decltype(work())
{
    // HttpError derives from std::exception, so its handler has to come before the general one;
    // otherwise a finished 4xx would go out as a 500.
    try {
        return work();
    } catch (const HttpError &error) {
        return error.response();
    } catch (const PgError &error) {
        // The || binds tighter than ?:, so either condition alone gives 503. SQLSTATE 42P01 on a
        // working connection gives 500, while PGRST003 gives 503.
        const int status = error.isConnectionFailure() || error.sqlstate() == QLatin1String("PGRST003") ? 503 : 500;
        return ApiResponse::json(status, QJsonObject{{QStringLiteral("code"), error.sqlstate()},
                                                     {QStringLiteral("message"), error.message()}});
    } catch (const std::exception &error) {
        // The exception's text goes to the log alone; the client gets a fixed message.
        qWarning("kestrel_backend: %s %s failed: %s", method.constData(), qPrintable(path), error.what());
        return ApiResponse::json(500, QJsonObject{{QStringLiteral("message"), QStringLiteral("Internal server error")}});
    }
}

ApiResponse notFound()
{
    return ApiResponse::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}});
}

} // namespace

BackendServer::BackendServer(ServerOptions options, QByteArray jwtSecret)
{
    // The context is filled before the services are made, because each factory is handed it. From
    // here on settings is read, as the options parameter has been moved from.
    m_context.options = std::move(options);
    m_context.jwtSecret = std::move(jwtSecret);
    const ServerOptions &settings = m_context.options;
    m_pool = std::make_unique<PgPool>(settings.databaseConnection.toUtf8(), settings.databaseConnections, settings.poolWaitMs,
                                      settings.statementTimeoutMs);
    // A borrowed pointer: m_pool keeps ownership, and the pool has to exist before the services
    // that are given this context.
    m_context.pool = m_pool.get();
    m_workers = std::make_unique<WorkerPool>(settings.workers, QStringLiteral("worker"));

    // The first matching prefix wins. None of these four lies beneath another, so their order does
    // not matter.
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
    // Requests that need one statement start here and are answered when the database is, without a
    // worker: a thread hand-off each way cost more than the statement under load.
    handlers.start = [this](const ApiRequest &request) { return start(request); };
    handlers.bodyPlan = [this](const ApiRequest &request) -> BodyPlan {
        for (const Route &route : m_routes) {
            // The service sees the path without its prefix: /storage/v1/object/a becomes
            // /object/a, and the bare prefix becomes an empty path.
            if (request.path == route.prefix || request.path.startsWith(route.prefix + QLatin1Char('/')))
                return route.service->bodyPlan(request, request.path.mid(route.prefix.size()));
        }
        // A default plan has maxBytes -1, so the server's own limit holds and the body stays in
        // memory.
        return {};
    };
    handlers.serve = [this](const ApiRequest &request) {
        // A named object, so that it lives until serve has returned; a temporary would be gone
        // before the work began.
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
    // Tasks still running use the context, the routes and the pool, so they must end before the
    // members are destroyed. Members then go in reverse order of declaration: realtime before the
    // routes, and the pool after both.
    m_workers->waitForDone();
}

quint16 BackendServer::listen(QString *error)
{
    return m_http->listen(m_context.options.host, m_context.options.port, error);
}

const BackendServer::Route *BackendServer::routeOf(const ApiRequest &request) const
{
    for (const Route &route : m_routes) {
        if (request.path == route.prefix || request.path.startsWith(route.prefix + QLatin1Char('/')))
            return &route;
    }
    return nullptr;
}

HttpServer::Started BackendServer::start(const ApiRequest &request)
{
    const Route *route = routeOf(request);
    // Empty means not taken here; for an unknown path it is serve that produces the 404.
    if (!route)
        return {};
    const QString subPath = request.path.mid(route->prefix.size());
    // The lambda names Started as its return type so that guarded can return an ApiResponse from
    // its handlers too. A throw in the service's start therefore shows up as a finished answer
    // just below.
    Started started = guarded(request.method, request.path, [&]() -> Started { return route->service->start(request, subPath); });
    if (auto *answer = std::get_if<ApiResponse>(&started))
        return std::move(*answer);
    if (auto *statement = std::get_if<CallerStatement>(&started)) {
        // The answer and the failure come back on this thread; whatever they throw is answered alike.
        statement->answer = [answer = std::move(statement->answer), method = request.method, path = request.path](const PgResult &result) {
            return guarded(method, path, [&] { return answer(result); });
        };
        statement->failure = [failure = std::move(statement->failure), method = request.method, path = request.path](const PgError &error) {
            return guarded(method, path, [&] { return failure(error); });
        };
        // With no idle connection now, a worker waits for one (within the pool's bound).
        if (std::unique_ptr<PendingAnswer> pending = startCallerStatement(*m_pool, request, std::move(*statement)))
            return pending;
    }
    return {};
}

ApiResponse BackendServer::serve(const ApiRequest &request)
{
    // Repeated from inlineAnswer for those who call serve directly and never pass through the HTTP
    // server.
    if (request.path == QLatin1String("/health"))
        return ApiResponse::json(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
    if (const Route *route = routeOf(request))
        return guarded(request.method, request.path, [&] { return route->service->handle(request, request.path.mid(route->prefix.size())); });
    return notFound();
}

} // namespace kestrel::backend
