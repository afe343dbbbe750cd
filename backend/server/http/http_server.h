#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/api_response.h"
#include "backend/server/core/body_spool.h"
#include "backend/server/core/pending_answer.h"
#include "backend/server/http/http_limits.h"

#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QThread;

namespace kestrel::backend {

class IoLoop;
class WorkerPool;

// HTTP/1.1 on several threads: one thread accepts and hands each socket to one of a few I/O loops,
// which read, frame and answer requests in the order they came. A request is either answered on
// its loop without blocking (at once, or when a socket it waits on is ready) or served on a worker
// pool, so a slow statement never holds up a loop.
class HttpServer final : public QObject {
    Q_OBJECT
public:
    // A request started on the I/O thread: its answer, work waiting on a socket, or nothing (it
    // goes to a worker).
    using Started = std::variant<std::monostate, ApiResponse, std::unique_ptr<PendingAnswer>>;

    struct Handlers {
        // Answers at once on the I/O thread, or returns nothing to pass the request on (must not block).
        std::function<std::optional<ApiResponse>(const ApiRequest &)> inlineAnswer;
        // Starts a request on the I/O thread (must not block); tried after inlineAnswer.
        std::function<Started(const ApiRequest &)> start;
        // Where a request's body goes and how large it may be, from its head (no body yet). Runs on
        // the I/O thread, must not block.
        std::function<BodyPlan(const ApiRequest &)> bodyPlan;
        // Serves a request on a worker thread.
        std::function<ApiResponse(const ApiRequest &)> serve;
        // Takes a socket whose first request asked to become a websocket; runs on the thread of
        // `webSocketOwner`, with the request still unread in the socket.
        std::function<void(QTcpSocket *)> takeWebSocket;
        QObject *webSocketOwner = nullptr;
        // The answer to a request refused while it arrived (status 4xx/5xx); `target` is its path
        // and query when the head was read, else empty. Runs on the I/O thread.
        std::function<ApiResponse(int status, const QByteArray &target, const QByteArray &message)> refusal;
    };

    HttpServer(HttpLimits limits, Handlers handlers, WorkerPool *workers, int ioThreads, QObject *parent = nullptr);
    ~HttpServer() override;

    // Returns the port, or 0 with error set.
    quint16 listen(const QHostAddress &host, quint16 port, QString *error);

private:
    friend class IoLoop;
    friend class HttpConnection;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QTcpServer *m_listener = nullptr;
    std::vector<QThread *> m_threads;
    std::vector<IoLoop *> m_loops;
};

} // namespace kestrel::backend
