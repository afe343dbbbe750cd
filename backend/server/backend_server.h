#pragma once

#include "backend/server/server_options.h"

#include <QHttpServer>

namespace kestrel::backend {

// The HTTP surface of the stand-in backend.
class BackendServer {
public:
    explicit BackendServer(ServerOptions options);

    // Starts listening; returns the port, or 0 with error set.
    quint16 listen(QString *error);

private:
    void addRoutes();

    ServerOptions m_options;
    QHttpServer m_http;
};

} // namespace kestrel::backend
