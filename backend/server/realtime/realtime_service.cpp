#include "backend/server/realtime/realtime_service.h"

#include <QAbstractHttpServer>

namespace kestrel::backend {

RealtimeService::RealtimeService(ServerContext &context, QAbstractHttpServer *server)
    : QObject(server)
    , m_context(context)
{
}

RealtimeService::~RealtimeService() = default;

} // namespace kestrel::backend
