#include "backend/server/http/http_server.h"

#include "backend/server/http/request_head.h"
#include "backend/server/http/worker_pool.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <mutex>

#include <sys/socket.h>

namespace kestrel::backend {

struct HttpServer::Shared {
    // Answers from workers stop being posted once the loops are going away.
    std::mutex postMutex;
    bool closed = false;
    HttpLimits limits;
    Handlers handlers;
    WorkerPool *workers = nullptr;
};

namespace {

// Bytes read from a socket at a time; Qt's own buffer is held to the same size, so a client that
// sends faster than we read waits in the kernel.
constexpr qint64 kReadChunk = 256 * 1024;
// How long a closing connection keeps reading what the client still sends.
constexpr int kLingerMs = 2000;

ApiRequest toApiRequest(const RequestHead &head, const QHostAddress &peer)
{
    ApiRequest request;
    request.method = head.method;
    const qsizetype question = head.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? head.target : head.target.left(question);
    const QUrl url = QUrl::fromEncoded(rawPath, QUrl::TolerantMode);
    request.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
    request.path = url.path(QUrl::FullyDecoded);
    if (question >= 0) {
        request.rawQuery = head.target.mid(question + 1);
        request.query = ApiRequest::parseQuery(request.rawQuery);
    }
    request.headers = head.headers;
    request.peer = peer;
    return request;
}

ApiResponse framingError(int status, const QByteArray &message)
{
    return ApiResponse::json(status, QJsonObject{{QStringLiteral("message"), QString::fromLatin1(message)}});
}

// What a worker and its connection's loop know of one request in flight. When the worker sent the
// whole answer itself and the connection stays open, it only marks the request answered and the
// loop notices when the client's next bytes arrive (or its idle timer fires), which saves a
// thread hand-off per request. The loop is woken only when it went to sleep waiting for us.
struct Handoff {
    enum : int { Serving, Answered, LoopWaiting };
    std::atomic<int> state{Serving};
    std::atomic<qint64> answeredAtMs{0};
};

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// One client connection, living on its loop's thread.
class HttpConnection final : public QObject {
public:
    HttpConnection(IoLoop *loop, quint64 id, QTcpSocket *socket, std::shared_ptr<HttpServer::Shared> shared);

    // The answer's bytes that are not on their way yet (a worker may have sent the rest itself).
    void deliver(const std::shared_ptr<Handoff> &handoff, QByteArray unsent);
    ~HttpConnection() override;

private:
    enum class State { Head, Body, Chunked, Serving, Closing };
    enum class Wait { None, FirstBytes, Head, Idle, Body, Linger, Serving };

    void process();
    bool pull();
    void startRequest(HeadParse &parsed);
    void dispatch();
    // Takes the next step of an answer worked out on this thread; true once it is sent.
    bool stepPending();
    void pendingReady();
    void watchPending();
    void retirePendingNotifier();
    // `target` by value: it is often the head's own, which is cleared here.
    void refuse(int status, const QByteArray &message, QByteArray target = {});
    void refuseWith(ApiResponse answer);
    void refuseTooLarge();
    // Keeps body bytes in memory or in the spool; false (and the request refused) when the spool failed.
    bool keep(const char *data, qsizetype size);
    // Moves what the chunked decoder gathered into the spool.
    bool spoolGathered();
    qint64 bodyReceived() const { return m_spooled + m_body.size(); }
    void send(ApiResponse response, bool close);
    // Closes, or goes on to the next request (reading on at once when `resume`).
    void finishAnswer(bool close, bool resume = true);
    void arm(Wait wait);
    void timedOut();
    void handOffWebSocket();
    void moveWebSocketToOwner();
    void closeWhenWritten();
    void drop();

    IoLoop *m_loop;
    const quint64 m_id;
    QTcpSocket *m_socket;
    std::shared_ptr<HttpServer::Shared> m_shared;
    QTimer m_timer;
    Wait m_wait = Wait::None;
    State m_state = State::Head;
    QByteArray m_in;
    bool m_firstRequest = true;
    RequestHead m_head;
    bool m_headRequest = false;
    bool m_closeAfter = false;
    QByteArray m_body;
    ChunkedDecoder m_chunked;
    std::shared_ptr<Handoff> m_handoff; // while a worker serves a request
    ApiRequest m_request;
    qint64 m_maxBody = 0;
    std::optional<ApiResponse> m_tooLarge;
    std::shared_ptr<BodySpool> m_spool;
    qint64 m_spooled = 0;
    // While a request is answered on this thread; the notifier goes first (it watches its socket).
    std::unique_ptr<PendingAnswer> m_pending;
    QSocketNotifier *m_pendingNotifier = nullptr;
    std::vector<QSocketNotifier *> m_retiredNotifiers;
};

class IoLoop final : public QObject {
public:
    explicit IoLoop(std::shared_ptr<HttpServer::Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    void adopt(qintptr descriptor)
    {
        auto *socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        const quint64 id = ++m_nextId;
        auto *connection = new HttpConnection(this, id, socket, m_shared);
        m_connections.insert(id, connection);
    }

    // Called from a worker: the answer goes to the connection if it is still there. Static, as
    // the loop may already be gone; `shared` says so under its lock.
    static void post(const std::shared_ptr<HttpServer::Shared> &shared, IoLoop *loop, quint64 id,
                     std::shared_ptr<Handoff> handoff, QByteArray unsent)
    {
        const std::lock_guard lock(shared->postMutex);
        if (shared->closed)
            return;
        QMetaObject::invokeMethod(
            loop,
            [loop, id, handoff = std::move(handoff), unsent = std::move(unsent)]() mutable {
                if (HttpConnection *connection = loop->m_connections.value(id))
                    connection->deliver(handoff, std::move(unsent));
            },
            Qt::QueuedConnection);
    }

    void forget(quint64 id) { m_connections.remove(id); }

    ~IoLoop() override
    {
        const auto connections = m_connections;
        m_connections.clear();
        qDeleteAll(connections);
    }

private:
    std::shared_ptr<HttpServer::Shared> m_shared;
    QHash<quint64, HttpConnection *> m_connections;
    quint64 m_nextId = 0;
};

HttpConnection::HttpConnection(IoLoop *loop, quint64 id, QTcpSocket *socket, std::shared_ptr<HttpServer::Shared> shared)
    : m_loop(loop)
    , m_id(id)
    , m_socket(socket)
    , m_shared(std::move(shared))
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kReadChunk);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The first request may be a websocket upgrade, which must find its bytes still unread.
    m_socket->startTransaction();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        // Outside any database notifier's own signal: the retired ones can go.
        qDeleteAll(m_retiredNotifiers);
        m_retiredNotifiers.clear();
        process();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { drop(); });
    arm(Wait::FirstBytes);
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this] { process(); }, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection()
{
    delete m_pendingNotifier;
    m_pending.reset();
    qDeleteAll(m_retiredNotifiers);
}

void HttpConnection::watchPending()
{
    const QSocketNotifier::Type type = m_pending->wantsWrite() ? QSocketNotifier::Write : QSocketNotifier::Read;
    const int socket = m_pending->socket();
    if (m_pendingNotifier && m_pendingNotifier->socket() == socket && m_pendingNotifier->type() == type) {
        m_pendingNotifier->setEnabled(true);
        return;
    }
    retirePendingNotifier();
    m_pendingNotifier = new QSocketNotifier(socket, type, this);
    connect(m_pendingNotifier, &QSocketNotifier::activated, this, [this] { pendingReady(); });
}

void HttpConnection::retirePendingNotifier()
{
    // Possibly inside its own signal: disabled now, deleted from outside it (deleteLater would wake
    // the loop once more for every request).
    if (m_pendingNotifier) {
        m_pendingNotifier->setEnabled(false);
        m_retiredNotifiers.push_back(m_pendingNotifier);
        m_pendingNotifier = nullptr;
    }
}

bool HttpConnection::stepPending()
{
    std::optional<ApiResponse> answer;
    try {
        answer = m_pending->advance();
    } catch (const std::exception &) {
        answer = framingError(500, "Internal server error");
    }
    if (!answer) {
        watchPending();
        return false;
    }
    // The database connection goes back to the pool and may be another thread's next: stop watching it.
    retirePendingNotifier();
    m_pending.reset();
    send(std::move(*answer), m_closeAfter);
    return true;
}

void HttpConnection::pendingReady()
{
    if (m_pending && m_state == State::Serving && stepPending())
        finishAnswer(m_closeAfter);
}

bool HttpConnection::pull()
{
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
        return false;
    qint64 want = qMin(available, kReadChunk);
    if (m_state == State::Body)
        want = qMin(want, m_head.contentLength - bodyReceived() - m_in.size());
    if (want <= 0)
        return false;
    if (m_state == State::Body && m_in.isEmpty() && !m_spool) {
        // Straight into the body, without a second copy.
        const qsizetype at = m_body.size();
        m_body.resize(at + want);
        const qint64 got = m_socket->read(m_body.data() + at, want);
        m_body.resize(at + qMax<qint64>(got, 0));
        return got > 0;
    }
    const QByteArray bytes = m_socket->read(want);
    m_in += bytes;
    return !bytes.isEmpty();
}

void HttpConnection::process()
{
    for (;;) {
        switch (m_state) {
        case State::Serving: {
            // Nothing of a next request yet: its bytes will bring another readyRead.
            if (m_in.isEmpty() && m_socket->bytesAvailable() == 0)
                return;
            // Bytes of the next request: has the worker already answered this one?
            int seen = Handoff::Serving;
            if (!m_handoff || m_handoff->state.compare_exchange_strong(seen, Handoff::LoopWaiting) ||
                seen == Handoff::LoopWaiting)
                return;
            m_handoff.reset();
            finishAnswer(false, false);
            continue;
        }
        case State::Closing:
            // Read and thrown away, so the kernel does not reset the connection before the
            // client has read our answer.
            if (m_socket)
                m_socket->skip(m_socket->bytesAvailable());
            return;
        case State::Head: {
            if (m_in.isEmpty() && !pull())
                return;
            HeadParse parsed = parseRequestHead(m_in, m_shared->limits);
            if (parsed.state == HeadParse::State::NeedMore) {
                if (m_wait != Wait::Head)
                    arm(Wait::Head);
                if (!pull())
                    return;
                continue;
            }
            if (parsed.state == HeadParse::State::Refused) {
                refuse(parsed.status, parsed.message, parsed.head.target);
                return;
            }
            if (parsed.head.upgradeWebSocket) {
                if (m_firstRequest) {
                    handOffWebSocket();
                    return;
                }
                refuse(400, "Upgrade only as a connection's first request");
                return;
            }
            if (m_firstRequest) {
                m_socket->commitTransaction();
                m_firstRequest = false;
            }
            m_in.remove(0, parsed.consumed);
            startRequest(parsed);
            continue;
        }
        case State::Body: {
            const qint64 left = m_head.contentLength - bodyReceived();
            if (!m_in.isEmpty()) {
                const qsizetype take = qMin<qint64>(left, m_in.size());
                if (!keep(m_in.constData(), take))
                    return;
                m_in.remove(0, take);
            }
            if (bodyReceived() == m_head.contentLength) {
                dispatch();
                continue;
            }
            if (!pull())
                return;
            arm(Wait::Body);
            continue;
        }
        case State::Chunked: {
            const auto result = m_chunked.feed(m_in, m_body, m_maxBody - m_spooled);
            if (result != ChunkedDecoder::Result::Bad && result != ChunkedDecoder::Result::TooLarge && !spoolGathered())
                return;
            if (result == ChunkedDecoder::Result::Done) {
                dispatch();
                continue;
            }
            if (result == ChunkedDecoder::Result::Bad) {
                refuse(400, "Malformed chunked body");
                return;
            }
            if (result == ChunkedDecoder::Result::TooLarge) {
                refuseTooLarge();
                return;
            }
            if (!pull())
                return;
            arm(Wait::Body);
            continue;
        }
        }
    }
}

void HttpConnection::startRequest(HeadParse &parsed)
{
    m_head = std::move(parsed.head);
    m_body.clear();
    m_request = toApiRequest(m_head, m_socket->peerAddress());
    m_maxBody = m_shared->limits.maxBodyBytes;
    m_tooLarge.reset();
    m_spool.reset();
    m_spooled = 0;
    const bool hasBody = m_head.chunked || m_head.contentLength > 0;
    if (hasBody && m_shared->handlers.bodyPlan) {
        BodyPlan plan = m_shared->handlers.bodyPlan(m_request);
        if (plan.maxBytes >= 0 && plan.maxBytes <= m_maxBody) {
            m_maxBody = plan.maxBytes;
            m_tooLarge = std::move(plan.tooLarge);
        }
        m_spool = std::move(plan.spool);
    }
    // A limit of 0 refuses whatever body comes, so it is answered before any of it.
    if (m_head.contentLength > m_maxBody || m_maxBody == 0) {
        refuseTooLarge();
        return;
    }
    if (m_head.expectContinue && hasBody)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    if (m_head.chunked) {
        m_chunked = ChunkedDecoder();
        m_state = State::Chunked;
        arm(Wait::Body);
    } else if (m_head.contentLength > 0) {
        if (!m_spool)
            m_body.reserve(qMin<qint64>(m_head.contentLength, 1024 * 1024));
        m_state = State::Body;
        arm(Wait::Body);
    } else {
        dispatch();
    }
}

void HttpConnection::dispatch()
{
    m_state = State::Serving;
    arm(Wait::None);
    m_headRequest = m_head.method == "HEAD";
    m_closeAfter = !m_head.keepAlive;
    ApiRequest request = std::move(m_request);
    m_request = ApiRequest();
    request.body = std::move(m_body);
    m_body = QByteArray();
    if (m_spool) {
        if (!m_spool->finish()) {
            refuse(500, "The request body could not be kept");
            return;
        }
        request.spool = std::move(m_spool);
    }
    request.arrived = std::chrono::steady_clock::now();
    if (m_shared->handlers.inlineAnswer) {
        if (std::optional<ApiResponse> answer = m_shared->handlers.inlineAnswer(request)) {
            send(std::move(*answer), m_closeAfter);
            // The loop that called us reads on.
            finishAnswer(m_closeAfter, false);
            return;
        }
    }
    if (m_shared->handlers.start) {
        HttpServer::Started started = m_shared->handlers.start(request);
        if (auto *answer = std::get_if<ApiResponse>(&started)) {
            send(std::move(*answer), m_closeAfter);
            finishAnswer(m_closeAfter, false);
            return;
        }
        if (auto *pending = std::get_if<std::unique_ptr<PendingAnswer>>(&started)) {
            m_pending = std::move(*pending);
            arm(Wait::Serving);
            watchPending();
            if (m_pending->begin()) {
                if (m_pending->wantsWrite())
                    watchPending();
                return;
            }
            retirePendingNotifier();
            m_pending.reset();
        }
    }
    // With nothing of ours still queued on the socket, the worker sends the answer itself and
    // spares a trip through this thread; its own descriptor stays valid whatever happens here.
    const int directFd = m_socket->bytesToWrite() == 0 ? ::dup(static_cast<int>(m_socket->socketDescriptor())) : -1;
    IoLoop *loop = m_loop;
    const quint64 id = m_id;
    const bool close = m_closeAfter;
    const bool headRequest = m_headRequest;
    auto shared = m_shared;
    auto handoff = std::make_shared<Handoff>();
    // Bytes of a pipelined request already here bring no further readyRead: the worker must wake us.
    if (!m_in.isEmpty() || m_socket->bytesAvailable() > 0)
        handoff->state = Handoff::LoopWaiting;
    m_handoff = handoff;
    arm(Wait::Serving);
    m_shared->workers->start([loop, id, shared, handoff, close, headRequest, directFd, request = std::move(request)] {
        ApiResponse response = shared->handlers.serve(request);
        if (close)
            response.withHeader("connection", "close");
        QByteArray bytes = response.serialize(headRequest);
        if (directFd >= 0) {
            handoff->answeredAtMs.store(steadyMs());
            qsizetype sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::send(directFd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n <= 0)
                    break;
                sent += n;
            }
            // Marked at once: the client may already be sending its next request.
            const bool answered = sent == bytes.size() && !close &&
                                  handoff->state.exchange(Handoff::Answered) != Handoff::LoopWaiting;
            ::close(directFd);
            if (answered)
                return;
            bytes.remove(0, sent);
        }
        IoLoop::post(shared, loop, id, handoff, std::move(bytes));
    });
}

void HttpConnection::deliver(const std::shared_ptr<Handoff> &handoff, QByteArray unsent)
{
    if (m_state != State::Serving || m_handoff != handoff)
        return;
    m_handoff.reset();
    if (!unsent.isEmpty())
        m_socket->write(unsent);
    finishAnswer(m_closeAfter);
}

void HttpConnection::finishAnswer(bool close, bool resume)
{
    if (close) {
        m_state = State::Closing;
        arm(Wait::None);
        closeWhenWritten();
        return;
    }
    m_state = State::Head;
    arm(m_in.isEmpty() ? Wait::Idle : Wait::Head);
    // Requests that were pipelined behind this one.
    if (resume)
        process();
}

void HttpConnection::send(ApiResponse response, bool close)
{
    if (close)
        response.withHeader("connection", "close");
    QByteArray bytes = response.serialize(m_headRequest);
    // Straight into the kernel when nothing of ours waits before it: the client runs on its answer
    // now rather than after another turn of the loop.
    if (m_socket->bytesToWrite() == 0) {
        const ssize_t sent = ::send(static_cast<int>(m_socket->socketDescriptor()), bytes.constData(), bytes.size(),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == bytes.size())
            return;
        if (sent > 0)
            bytes.remove(0, sent);
    }
    m_socket->write(bytes);
}

void HttpConnection::closeWhenWritten()
{
    if (m_socket->bytesToWrite() > 0) {
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_socket && m_socket->bytesToWrite() == 0 && m_wait != Wait::Linger)
                closeWhenWritten();
        });
        return;
    }
    // Our side is done; the client sees the end of the answer and closes, or is cut off soon.
    ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
    arm(Wait::Linger);
    process();
}

void HttpConnection::refuse(int status, const QByteArray &message, QByteArray target)
{
    const auto &refusal = m_shared->handlers.refusal;
    refuseWith(refusal ? refusal(status, target, message) : framingError(status, message));
}

void HttpConnection::refuseWith(ApiResponse answer)
{
    if (m_firstRequest) {
        m_socket->commitTransaction();
        m_firstRequest = false;
    }
    m_head = RequestHead();
    m_in.clear();
    m_body.clear();
    m_spool.reset();
    m_tooLarge.reset();
    m_request = ApiRequest();
    m_headRequest = false;
    send(std::move(answer), true);
    finishAnswer(true);
}

void HttpConnection::refuseTooLarge()
{
    if (m_tooLarge) {
        ApiResponse answer = std::move(*m_tooLarge);
        refuseWith(std::move(answer));
        return;
    }
    refuse(413, "Payload too large", m_head.target);
}

bool HttpConnection::keep(const char *data, qsizetype size)
{
    if (!m_spool) {
        m_body.append(data, size);
        return true;
    }
    if (!m_spool->append(data, size)) {
        refuse(500, "The request body could not be kept");
        return false;
    }
    m_spooled += size;
    return true;
}

bool HttpConnection::spoolGathered()
{
    if (!m_spool || m_body.isEmpty())
        return true;
    const QByteArray gathered = std::exchange(m_body, QByteArray());
    return keep(gathered.constData(), gathered.size());
}

void HttpConnection::arm(Wait wait)
{
    m_wait = wait;
    switch (wait) {
    case Wait::None: m_timer.stop(); break;
    case Wait::FirstBytes:
    case Wait::Head: m_timer.start(m_shared->limits.headerTimeoutMs); break;
    case Wait::Idle:
    case Wait::Body: m_timer.start(m_shared->limits.idleTimeoutMs); break;
    case Wait::Linger: m_timer.start(kLingerMs); break;
    case Wait::Serving: m_timer.start(m_shared->limits.idleTimeoutMs); break;
    }
}

void HttpConnection::timedOut()
{
    if (m_wait == Wait::Serving) {
        // A request still being served keeps its connection; an answered one idles from its answer.
        const int idle = m_shared->limits.idleTimeoutMs;
        if (m_handoff && m_handoff->state.load() == Handoff::Answered) {
            const qint64 left = m_handoff->answeredAtMs.load() + idle - steadyMs();
            if (left <= 0) {
                drop();
                return;
            }
            m_timer.start(static_cast<int>(left));
            return;
        }
        m_timer.start(idle);
        return;
    }
    if (m_wait == Wait::Head || m_wait == Wait::Body) {
        refuse(408, "Request timeout");
        return;
    }
    drop();
}

void HttpConnection::handOffWebSocket()
{
    m_timer.stop();
    m_state = State::Closing;
    m_socket->disconnect(this);
    // Not from here: we may be inside the socket's own readyRead, and Qt goes on touching the socket
    // after its slots return (channelReadyRead follows), while the owner's thread may already be
    // using or deleting it. From the event loop no emission of the socket is under way.
    QMetaObject::invokeMethod(this, [this] { moveWebSocketToOwner(); }, Qt::QueuedConnection);
}

void HttpConnection::moveWebSocketToOwner()
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->rollbackTransaction();
    socket->setReadBufferSize(0);
    socket->setParent(nullptr);
    QObject *owner = m_shared->handlers.webSocketOwner;
    socket->moveToThread(owner->thread());
    auto shared = m_shared;
    QMetaObject::invokeMethod(owner, [shared, socket] { shared->handlers.takeWebSocket(socket); }, Qt::QueuedConnection);
    m_loop->forget(m_id);
    deleteLater();
}

void HttpConnection::drop()
{
    if (!m_socket)
        return;
    m_timer.stop();
    // A statement still running is cut off with its connection (the pool drops one left busy).
    delete m_pendingNotifier;
    m_pendingNotifier = nullptr;
    m_pending.reset();
    m_state = State::Closing;
    m_socket->disconnect(this);
    m_socket->abort();
    m_loop->forget(m_id);
    deleteLater();
}

namespace {

class Listener final : public QTcpServer {
public:
    explicit Listener(std::function<void(qintptr)> hand, QObject *parent)
        : QTcpServer(parent)
        , m_hand(std::move(hand))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_hand(descriptor); }

private:
    std::function<void(qintptr)> m_hand;
};

} // namespace

HttpServer::HttpServer(HttpLimits limits, Handlers handlers, WorkerPool *workers, int ioThreads, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->limits = limits;
    m_shared->handlers = std::move(handlers);
    m_shared->workers = workers;
    for (int i = 0; i < qMax(1, ioThreads); ++i) {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("http-io-%1").arg(i));
        auto *loop = new IoLoop(m_shared);
        loop->moveToThread(thread);
        thread->start();
        m_threads.push_back(thread);
        m_loops.push_back(loop);
    }
}

HttpServer::~HttpServer()
{
    if (m_listener)
        m_listener->close();
    {
        const std::lock_guard lock(m_shared->postMutex);
        m_shared->closed = true;
    }
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        IoLoop *loop = m_loops[i];
        QMetaObject::invokeMethod(loop, [loop] { delete loop; }, Qt::BlockingQueuedConnection);
        m_threads[i]->quit();
        m_threads[i]->wait();
        delete m_threads[i];
    }
}

quint16 HttpServer::listen(const QHostAddress &host, quint16 port, QString *error)
{
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    auto loops = m_loops;
    m_listener = new Listener(
        [loops, next](qintptr descriptor) {
            IoLoop *loop = loops[next->fetch_add(1) % loops.size()];
            QMetaObject::invokeMethod(loop, [loop, descriptor] { loop->adopt(descriptor); }, Qt::QueuedConnection);
        },
        this);
    m_listener->setListenBacklogSize(1024);
    if (!m_listener->listen(host, port)) {
        if (error)
            *error = QStringLiteral("Cannot listen on %1:%2: %3").arg(host.toString()).arg(port).arg(m_listener->errorString());
        delete m_listener;
        m_listener = nullptr;
        return 0;
    }
    return m_listener->serverPort();
}

} // namespace kestrel::backend
