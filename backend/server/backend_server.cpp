#include "backend/server/backend_server.h"

#include "backend/server/db/pg_error.h"
#include "backend/server/realtime/realtime_service.h"

#include <QHttpServerRequest>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace kestrel::backend {

namespace {

constexpr int kWorkers = 32;

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

ApiRequest copyRequest(const QHttpServerRequest &request)
{
    ApiRequest copy;
    copy.method = methodName(request.method());
    const QUrl url = request.url();
    copy.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
    copy.path = url.path(QUrl::FullyDecoded);
    copy.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    copy.query = ApiRequest::parseQuery(copy.rawQuery);
    for (const auto &[name, value] : request.headers())
        copy.headers.append({name.toLower(), value});
    copy.body = request.body();
    copy.peer = request.remoteAddress();
    return copy;
}

ApiResponse notFound()
{
    return ApiResponse::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}});
}

} // namespace

BackendServer::BackendServer(ServerOptions options, QByteArray jwtSecret)
{
    m_context.options = std::move(options);
    m_context.jwtSecret = std::move(jwtSecret);
    m_pool = std::make_unique<PgPool>(m_context.options.databaseConnection.toUtf8(), kWorkers);
    m_context.pool = m_pool.get();
    m_workers.setMaxThreadCount(kWorkers);

    m_routes.push_back({QStringLiteral("/rest/v1"), makeRestService(m_context)});
    m_routes.push_back({QStringLiteral("/auth/v1"), makeAuthService(m_context)});
    m_routes.push_back({QStringLiteral("/storage/v1"), makeStorageService(m_context)});
    m_routes.push_back({QStringLiteral("/functions/v1"), makeFunctionsService(m_context)});
    m_realtime = std::make_unique<RealtimeService>(m_context, this);
}

BackendServer::~BackendServer()
{
    m_workers.waitForDone();
}

quint16 BackendServer::listen(QString *error)
{
    auto *tcp = new QTcpServer(this);
    if (!tcp->listen(m_context.options.host, m_context.options.port)) {
        if (error)
            *error = QStringLiteral("Cannot listen on %1:%2: %3")
                         .arg(m_context.options.host.toString())
                         .arg(m_context.options.port)
                         .arg(tcp->errorString());
        delete tcp;
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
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

bool BackendServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Qt 6.4 also hands a websocket upgrade to us after the websocket server took the socket;
    // the realtime service answers it, so nothing may be written here.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    ApiRequest copy = copyRequest(request);
    QPointer<QTcpSocket> target(socket);
    // The destructor waits for the workers, so `this` outlives every task.
    m_workers.start([this, target, request = std::move(copy)] {
        const ApiResponse response = serve(request);
        const QByteArray bytes = response.serialize(request.method == "HEAD");
        QMetaObject::invokeMethod(
            this,
            [target, bytes] {
                if (target && target->state() == QAbstractSocket::ConnectedState)
                    target->write(bytes);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void BackendServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    socket->write(notFound().serialize(false));
}

} // namespace kestrel::backend
