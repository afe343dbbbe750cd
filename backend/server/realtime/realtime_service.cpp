/*
 * Turns websocket upgrades into live connections and feeds them database changes. A socket from
 * takeSocket() completes its handshake in m_webSockets, then acceptConnections() checks path,
 * caller and serializer version in that order and either refuses it or adds it to m_connections.
 * Changes arrive on a separate listener thread and are queued over to dispatch() on the service's
 * thread, so the connection list is used there without a lock.
 */
#include "backend/server/realtime/realtime_service.h"

#include "backend/server/core/caller.h"
#include "backend/server/realtime/change_listener.h"
#include "backend/server/realtime/phoenix_serializer.h"
#include "backend/server/realtime/realtime_connection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QWebSocket>

namespace kestrel::backend {

namespace {

constexpr int kWorkers = 8;

// The upgrade request in the form the gateway checks and SQL's request settings read. The key may
// also come in an x-api-key header.
ApiRequest upgradeRequest(const QWebSocket &socket)
{
    ApiRequest request;
    request.method = "GET";
    const QUrl url = socket.requestUrl();
    request.path = url.path(QUrl::FullyDecoded);
    request.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
    request.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    request.query = ApiRequest::parseQuery(request.rawQuery);
    const QNetworkRequest handshake = socket.request();
    // The access token travels in the channel messages; the upgrade only names the project key.
    for (const QByteArray &name : handshake.rawHeaderList()) {
        if (name.compare("authorization", Qt::CaseInsensitive) != 0)
            request.headers.append({name.toLower(), handshake.rawHeader(name)});
    }
    // This runs after the headers are copied, so an apikey header sent by the client wins over
    // x-api-key.
    if (!request.hasHeader("apikey") && request.hasHeader("x-api-key"))
        request.headers.append({"apikey", request.header("x-api-key")});
    request.peer = socket.peerAddress();
    return request;
}

// Takes ownership and sends the body as the close reason. The socket is released to deleteLater()
// so that it outlives this call and the close can proceed from the event loop. A close frame holds
// at most 123 bytes of reason, so messages must stay short.
void refuse(std::unique_ptr<QWebSocket> socket, QWebSocketProtocol::CloseCode code, const QJsonObject &body)
{
    QWebSocket *raw = socket.release();
    raw->close(code, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
    raw->deleteLater();
}

} // namespace

RealtimeService::RealtimeService(ServerContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_webSockets(QStringLiteral("kestrel_backend"), QWebSocketServer::NonSecureMode)
{
    m_workers.setMaxThreadCount(kWorkers);
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, &RealtimeService::acceptConnections);

    // The listener gets no parent, because Qt cannot move an object with a parent to another
    // thread. Its callback only posts to the service's thread.
    auto *listener = new ChangeListener(*context.pool, [this](std::shared_ptr<const ChangeEvent> change) {
        QMetaObject::invokeMethod(this, [this, change] { dispatch(change); }, Qt::QueuedConnection);
    });
    listener->moveToThread(&m_listenerThread);
    connect(&m_listenerThread, &QThread::finished, listener, &QObject::deleteLater);
    m_listenerThread.setObjectName(QStringLiteral("realtime-listener"));
    m_listenerThread.start();
    // Queued after the move, so start() runs on the listener thread; a direct call would run it on
    // the constructing thread.
    QMetaObject::invokeMethod(listener, &ChangeListener::start, Qt::QueuedConnection);
}

RealtimeService::~RealtimeService()
{
    // The listener stops first so that no further change is posted. Connections are deleted here
    // because they were given m_workers, which as a member is destroyed before the QObject base
    // deletes children.
    m_listenerThread.quit();
    m_listenerThread.wait();
    for (RealtimeConnection *connection : std::as_const(m_connections))
        delete connection;
    m_workers.waitForDone();
}

void RealtimeService::takeSocket(QTcpSocket *socket)
{
    m_webSockets.handleConnection(socket);
}

void RealtimeService::acceptConnections()
{
    // Drains the whole queue, as several sockets may be waiting by the time the signal is handled.
    while (m_webSockets.hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(m_webSockets.nextPendingConnection());
        if (!socket)
            continue;
        const ApiRequest request = upgradeRequest(*socket);
        if (request.path != QLatin1String(kPath)) {
            refuse(std::move(socket), QWebSocketProtocol::CloseCodePolicyViolated,
                   {{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}});
            continue;
        }
        const CallerResolution resolution = resolveCaller(request, m_context.jwtSecret, m_context.nowSeconds(), m_context.options.clockSkewSeconds);
        if (!resolution.ok()) {
            const bool missing = resolution.failure == CallerFailure::MissingApiKey;
            refuse(std::move(socket), QWebSocketProtocol::CloseCodePolicyViolated,
                   {{QStringLiteral("message"), missing ? QStringLiteral("No API key found in request")
                                                        : QStringLiteral("Invalid API key")}});
            continue;
        }
        const auto serializer = PhoenixSerializer::forVsn(request.queryValue(QStringLiteral("vsn")));
        if (!serializer) {
            refuse(std::move(socket), QWebSocketProtocol::CloseCodeProtocolError,
                   {{QStringLiteral("message"), QStringLiteral("unsupported vsn")}});
            continue;
        }
        auto *connection = new RealtimeConnection(std::move(socket), *serializer, m_context, m_workers,
                                                  resolution.caller, request, this);
        m_connections.append(connection);
        // The signal comes from the connection itself, so it leaves the list at once but is
        // deleted only after its own code has returned.
        connect(connection, &RealtimeConnection::closed, this, [this, connection] {
            m_connections.removeOne(connection);
            connection->deleteLater();
        });
    }
}

void RealtimeService::dispatch(const std::shared_ptr<const ChangeEvent> &change)
{
    // Every connection shares the same immutable event, so fan-out copies a pointer and not the
    // change.
    for (RealtimeConnection *connection : std::as_const(m_connections))
        connection->enqueue(change);
}

} // namespace kestrel::backend
