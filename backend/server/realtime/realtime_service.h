#pragma once

#include "backend/server/core/service.h"
#include "backend/server/realtime/change_event.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <memory>

class QAbstractHttpServer;

namespace kestrel::backend {

class ChangeListener;
class RealtimeConnection;

// /realtime/v1/websocket: takes the server's websocket connections (on the main thread), checks
// the project key, and fans captured changes out to the connected sockets.
class RealtimeService : public QObject {
    Q_OBJECT
public:
    RealtimeService(ServerContext &context, QAbstractHttpServer *server);
    ~RealtimeService() override;

    static constexpr const char *kPath = "/realtime/v1/websocket";

private:
    void acceptConnections();
    void dispatch(const std::shared_ptr<const ChangeEvent> &change);

    ServerContext &m_context;
    QAbstractHttpServer *m_server;
    QThreadPool m_workers;
    QThread m_listenerThread;
    QList<RealtimeConnection *> m_connections;
};

} // namespace kestrel::backend
