#pragma once

#include "backend/server/core/service.h"

#include <QObject>

class QAbstractHttpServer;

namespace kestrel::backend {

// The realtime channel protocol over the server's websocket connections.
class RealtimeService : public QObject {
    Q_OBJECT
public:
    RealtimeService(ServerContext &context, QAbstractHttpServer *server);
    ~RealtimeService() override;

private:
    ServerContext &m_context;
};

} // namespace kestrel::backend
