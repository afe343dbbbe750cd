/*
 * Owns one web socket and the channels that share it, and keeps the socket alive through
 * heartbeats and delayed reconnects. Channels send through push() and draw their refs from
 * nextRef(); incoming frames are decoded and handed to the channel with the same topic. Opening
 * and losing the socket pass through socketOpened and socketClosed, which update the shared state
 * first and then tell the channels. m_wantConnected decides whether a lost socket is replaced.
 */
#include "platform/supabase/realtime_client.h"

#include "platform/supabase/phoenix_message.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>

#include <algorithm>
#include <array>
#include <utility>

namespace kestrel::supabase {

namespace {

constexpr std::chrono::milliseconds kHeartbeatInterval{25000};
const QString kTopicPrefix = QStringLiteral("realtime:");

} // namespace

RealtimeClient::RealtimeClient(HttpGateway &gateway, const ClientOptions &, QObject *parent)
    : QObject(parent)
    , m_gateway(gateway)
{
    m_heartbeatTimer.setInterval(kHeartbeatInterval);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &RealtimeClient::openSocket);
}

RealtimeClient::~RealtimeClient()
{
    // Before the members go: a channel's destruction reaches back into m_channels.
    const QList<RealtimeChannel *> channels = std::exchange(m_channels, {});
    for (RealtimeChannel *channel : channels) {
        // Cuts the destroyed() handler, so deleting the channel does not call back into this
        // object while it is being torn down.
        channel->disconnect(this);
        delete channel;
    }
    if (m_socket) {
        // Disconnected first, since abort() would otherwise run socketClosed and schedule a
        // reconnect.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

std::chrono::milliseconds RealtimeClient::backoff(int tries)
{
    static constexpr std::array<std::chrono::milliseconds, 4> steps{std::chrono::milliseconds{1000}, std::chrono::milliseconds{2000},
                                                                    std::chrono::milliseconds{5000}, std::chrono::milliseconds{10000}};
    // Out-of-range counts are clamped: 0 gives 1 second, and 3 or more gives 10. Socket reconnects
    // and channel rejoins share these steps but count separately.
    return steps[std::clamp(tries, 0, int(steps.size()) - 1)];
}

RealtimeChannel *RealtimeClient::channel(const QString &name)
{
    const QString topic = kTopicPrefix + name;
    for (RealtimeChannel *existing : std::as_const(m_channels)) {
        if (existing->topic() == topic)
            return existing;
    }
    auto *created = new RealtimeChannel(*this, topic, this);
    // Drops the pointer if the channel is destroyed by other means than removeChannel, so the list
    // holds no dangling entry.
    connect(created, &QObject::destroyed, this, [this, created] { m_channels.removeAll(created); });
    m_channels.append(created);
    return created;
}

QCoro::Task<> RealtimeClient::removeChannel(RealtimeChannel *channel)
{
    // The channel may be destroyed while the leave is awaited, so the guard is checked before it
    // is touched again.
    QPointer<RealtimeChannel> guard(channel);
    if (!channel || !m_channels.contains(channel))
        co_return;
    co_await channel->unsubscribe();
    if (!guard)
        co_return;
    m_channels.removeAll(channel);
    channel->deleteLater();
    // Checked after the wait, so a channel created in the meantime keeps the socket open.
    if (m_channels.isEmpty())
        disconnectSocket();
}

QCoro::Task<> RealtimeClient::removeAllChannels()
{
    // A copy, because removeChannel takes entries out of m_channels as the loop runs.
    const QList<RealtimeChannel *> all = m_channels;
    for (RealtimeChannel *channel : all)
        co_await removeChannel(channel);
}

void RealtimeClient::connectSocket()
{
    m_wantConnected = true;
    // A pending reconnect keeps its delay; calling this repeatedly does not get round the backoff.
    if (!m_socket && !m_reconnectTimer.isActive())
        openSocket();
}

void RealtimeClient::disconnectSocket()
{
    // Must be false before socketClosed runs, or that would start the reconnect timer again.
    m_wantConnected = false;
    m_reconnectTimer.stop();
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket;
    // The bookkeeping comes first and detaches the signals, so close() causes no second pass. The
    // local pointer stays usable because deletion is deferred to the event loop.
    socketClosed(socket);
    socket->close();
}

bool RealtimeClient::isConnected() const
{
    return m_socket && m_socketOpen;
}

QUrl RealtimeClient::endpointUrl() const
{
    // The key is percent-encoded because characters such as "&" or "+" would change the meaning of
    // the query.
    const QByteArray query = "apikey=" + QUrl::toPercentEncoding(QString::fromUtf8(m_gateway.anonKey())) + "&vsn=" +
                             PhoenixMessage::kVsn;
    QUrl url(m_gateway.url(QStringLiteral("/realtime/v1/websocket"), query));
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    return url;
}

QByteArray RealtimeClient::accessToken() const
{
    // A token set by hand wins over the gateway's; setting an empty one returns to the gateway's.
    return m_manualToken.isEmpty() ? m_gateway.bearerToken() : m_manualToken;
}

void RealtimeClient::setHeartbeatInterval(std::chrono::milliseconds interval)
{
    m_heartbeatTimer.setInterval(interval);
}

void RealtimeClient::setAuth(const QByteArray &token)
{
    m_manualToken = token;
    const QByteArray current = accessToken();
    // Hands on the effective token, not the argument, so clearing the manual one sends channels
    // the gateway's token.
    for (RealtimeChannel *channel : QList<RealtimeChannel *>(m_channels))
        channel->updateToken(current);
}

QString RealtimeClient::nextRef()
{
    // One counter serves heartbeats and channels and is not reset on reconnect, so a ref is not
    // reused on a later socket.
    return QString::number(++m_lastRef);
}

bool RealtimeClient::push(const PhoenixMessage &message)
{
    // Messages are dropped, not queued, while the socket is down; channels send their join again
    // from socketOpened.
    if (!isConnected())
        return false;
    m_socket->sendTextMessage(QString::fromUtf8(message.encode()));
    return true;
}

void RealtimeClient::openSocket()
{
    if (m_socket || !m_wantConnected)
        return;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    m_socketOpen = false;
    // The handlers capture their own socket, so a late signal from a replaced one is recognised
    // and ignored.
    connect(socket, &QWebSocket::connected, this, [this, socket] { socketOpened(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { socketClosed(socket); });
    connect(socket, &QWebSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            socketClosed(socket);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket] {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socketClosed(socket);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, &RealtimeClient::frameReceived);
    // A connection that hangs half-open counts as failed.
    QTimer::singleShot(m_timeout, socket, [this, socket] {
        if (socket == m_socket && !m_socketOpen) {
            socketClosed(socket);
            socket->abort();
        }
    });
    socket->open(QNetworkRequest(endpointUrl()));
}

void RealtimeClient::socketOpened(QWebSocket *socket)
{
    if (socket != m_socket)
        return;
    // Must be set before the channels are told, since their joins go through push(), which refuses
    // while this is false.
    m_socketOpen = true;
    m_reconnectTries = 0;
    m_pendingHeartbeatRef.clear();
    m_heartbeatTimer.start();
    Q_EMIT connected();
    for (RealtimeChannel *channel : QList<RealtimeChannel *>(m_channels))
        channel->socketOpened();
}

// Runs once per socket, whichever of its signals comes first.
void RealtimeClient::socketClosed(QWebSocket *socket)
{
    if (socket != m_socket)
        return;
    const bool wasOpen = m_socketOpen;
    // Cleared before anyone is notified: channels and listeners then see no connection, and a
    // repeated signal for this socket stops at the check above.
    m_socket = nullptr;
    m_socketOpen = false;
    socket->disconnect(this);
    socket->deleteLater();
    m_heartbeatTimer.stop();
    m_pendingHeartbeatRef.clear();
    // An attempt that never opened is not reported to the channels; their join timers keep
    // running.
    if (wasOpen) {
        for (RealtimeChannel *channel : QList<RealtimeChannel *>(m_channels))
            channel->socketClosed();
        Q_EMIT disconnected();
    }
    if (m_wantConnected)
        m_reconnectTimer.start(backoff(m_reconnectTries++));
}

void RealtimeClient::frameReceived(const QString &frame)
{
    const auto message = PhoenixMessage::decode(frame.toUtf8());
    if (!message)
        return;
    // This topic belongs to the socket itself and carries the heartbeat replies, so its messages
    // do not reach a channel.
    if (message->topic == QLatin1String("phoenix")) {
        if (message->event == QLatin1String("phx_reply") && message->ref == QJsonValue(m_pendingHeartbeatRef))
            m_pendingHeartbeatRef.clear();
        return;
    }
    // Iterates over a copy, because callbacks run by handle() may create or remove channels.
    for (RealtimeChannel *channel : QList<RealtimeChannel *>(m_channels)) {
        if (channel->topic() == message->topic)
            channel->handle(*message);
    }
}

// An unanswered heartbeat means a dead connection: drop it and reconnect.
void RealtimeClient::sendHeartbeat()
{
    if (!isConnected())
        return;
    // The ref is still set when the previous beat got no reply within one interval, 25 seconds by
    // default.
    if (!m_pendingHeartbeatRef.isEmpty()) {
        QWebSocket *socket = m_socket;
        socketClosed(socket);
        socket->abort();
        return;
    }
    m_pendingHeartbeatRef = nextRef();
    // The join ref is null because a heartbeat belongs to no channel.
    push({QJsonValue::Null, m_pendingHeartbeatRef, QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}});
}

} // namespace kestrel::supabase
