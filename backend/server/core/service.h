#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/api_response.h"
#include "backend/server/core/body_spool.h"
#include "backend/server/db/caller_transaction.h"
#include "backend/server/server_options.h"

#include <QByteArray>
#include <QDateTime>

#include <functional>
#include <memory>
#include <variant>

namespace kestrel::backend {

// What every service of the server shares.
struct ServerContext {
    ServerOptions options;
    QByteArray jwtSecret;
    PgPool *pool = nullptr;
    std::function<qint64()> nowSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };
};

// A request started on its socket's thread: its answer, the one statement that makes it, or
// nothing when it must be served by handle() on a worker.
using Started = std::variant<std::monostate, ApiResponse, CallerStatement>;

// One HTTP surface under a path prefix (/rest/v1, /auth/v1, ...). handle() runs on a worker thread
// and may block on the database; it must be safe to call from several threads at once.
class Service {
public:
    virtual ~Service() = default;
    // subPath is the request path after the prefix, starting with '/' (or empty).
    virtual ApiResponse handle(const ApiRequest &request, const QString &subPath) = 0;

    // Starts a request without blocking (on the socket's thread); must be safe to call from several
    // threads at once. Whatever it answers, handle() must answer the same.
    virtual Started start(const ApiRequest &request, const QString &subPath)
    {
        Q_UNUSED(request);
        Q_UNUSED(subPath);
        return {};
    }

    // What becomes of a request's body while it arrives (`request` has no body yet). Runs on the
    // socket's thread, so it must not block.
    virtual BodyPlan bodyPlan(const ApiRequest &request, const QString &subPath) const
    {
        Q_UNUSED(request);
        Q_UNUSED(subPath);
        return {};
    }
};

std::unique_ptr<Service> makeRestService(ServerContext &context);
std::unique_ptr<Service> makeAuthService(ServerContext &context);
std::unique_ptr<Service> makeStorageService(ServerContext &context);
std::unique_ptr<Service> makeFunctionsService(ServerContext &context);

} // namespace kestrel::backend
