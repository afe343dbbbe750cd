#pragma once

#include "backend/server/core/service.h"
#include "backend/server/realtime/change_event.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <QWebSocketServer>

#include <memory>

class QTcpSocket;

namespace kestrel::backend {

class ChangeListener;
class RealtimeConnection;

// /realtime/v1/websocket: takes the sockets that asked for a websocket (on the main thread), checks
// the project key, and fans captured changes out to the connected sockets.
class RealtimeService : public QObject {
    Q_OBJECT
public:
    RealtimeService(ServerContext &context, QObject *parent);
    ~RealtimeService() override;

    // Takes a socket whose upgrade request is still unread in it; the handshake happens here.
    void takeSocket(QTcpSocket *socket);

    static constexpr const char *kPath = "/realtime/v1/websocket";

private:
    void acceptConnections();
    void dispatch(const std::shared_ptr<const ChangeEvent> &change);

    ServerContext &m_context;
    QWebSocketServer m_webSockets;
    QThreadPool m_workers;
    QThread m_listenerThread;
    QList<RealtimeConnection *> m_connections;
};

} // namespace kestrel::backend
