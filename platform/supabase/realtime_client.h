#pragma once

#include "platform/supabase/client_options.h"
#include "platform/supabase/http_gateway.h"
#include "platform/supabase/realtime_channel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QWebSocket;

namespace kestrel::supabase {

struct PhoenixMessage;

// The realtime socket of one project (/realtime/v1/websocket, frame format vsn 2.0.0): heartbeats,
// reconnection with back-off, and the channels that ride on it. The access token sent in joins is
// the gateway's bearer token (the session's, or the anonymous key).
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    // The options are taken for symmetry with the other surfaces; the realtime waits are its own.
    RealtimeClient(HttpGateway &gateway, const ClientOptions &options, QObject *parent = nullptr);
    ~RealtimeClient() override;

    // The channel of topic "realtime:<name>"; the same object while it exists.
    RealtimeChannel *channel(const QString &name);
    // Leaves and deletes the channel; the socket closes when no channel is left.
    QCoro::Task<> removeChannel(RealtimeChannel *channel);
    QCoro::Task<> removeAllChannels();
    QList<RealtimeChannel *> channels() const { return m_channels; }

    void connectSocket();
    void disconnectSocket();
    bool isConnected() const;
    QUrl endpointUrl() const;

    // The token sent in joins: the one given to setAuth, else the gateway's bearer token.
    QByteArray accessToken() const;

    // Waits, shortened by tests; the defaults are the official client's.
    void setHeartbeatInterval(std::chrono::milliseconds interval);
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // The delay before reconnect or rejoin attempt `tries` (0-based): 1 s, 2 s, 5 s, then 10 s.
    static std::chrono::milliseconds backoff(int tries);

public Q_SLOTS:
    // The session's token changed: joined channels get an `access_token` push when theirs differs.
    // An empty token means "read the gateway's bearer token again".
    void setAuth(const QByteArray &token = {});

Q_SIGNALS:
    void connected();
    void disconnected();

private:
    friend class RealtimeChannel;

    QString nextRef();
    // False when the socket is not open; the message is then not sent.
    bool push(const PhoenixMessage &message);

    void openSocket();
    void socketOpened(QWebSocket *socket);
    void socketClosed(QWebSocket *socket);
    void frameReceived(const QString &frame);
    void sendHeartbeat();

    HttpGateway &m_gateway;
    QList<RealtimeChannel *> m_channels;
    QWebSocket *m_socket = nullptr;
    bool m_socketOpen = false;
    bool m_wantConnected = false;
    int m_reconnectTries = 0;
    quint64 m_lastRef = 0;
    QString m_pendingHeartbeatRef;
    QByteArray m_manualToken;
    std::chrono::milliseconds m_timeout{10000};
    QTimer m_heartbeatTimer;
    QTimer m_reconnectTimer;
};

} // namespace kestrel::supabase
