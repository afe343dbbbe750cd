/*
 * Accepts WebSocket connections on the loopback address and plays the server side of Phoenix
 * channels. Connections are numbered as they come in, and their text frames pass through
 * receive(), which records them first and then answers heartbeats, joins and leaves. It is driven
 * by Qt signals, so a test has to run the event loop for connections and frames to be seen.
 */
#include "tests/platform/realtime/fake_realtime_server.h"

#include <QWebSocket>

#include <utility>

namespace kestrel::test {

using supabase::PhoenixMessage;

FakeRealtimeServer::FakeRealtimeServer()
    : m_server(QStringLiteral("fake realtime"), QWebSocketServer::NonSecureMode)
{
    // Port 0 lets the system pick a free port, which projectUrl() reads back, so several servers
    // can run side by side.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            // The index is the list's size before this URL is appended, so the first connection is
            // 0 and matches connectionUrls[0].
            socket->setProperty("connection", int(connectionUrls.size()));
            connectionUrls << socket->requestUrl();
            m_sockets << socket;
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &frame) { receive(socket, frame); });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                m_sockets.removeAll(socket);
                // The socket is still emitting its signal here, so it is deleted only once control
                // is back in the event loop.
                socket->deleteLater();
            });
        }
    });
}

FakeRealtimeServer::~FakeRealtimeServer()
{
    // Before m_sockets goes: a socket's disconnection reaches back into it.
    for (QWebSocket *socket : std::exchange(m_sockets, {})) {
        // Deleting an open socket can emit disconnected, so the link to this object is cut first.
        socket->disconnect(this);
        delete socket;
    }
}

QString FakeRealtimeServer::projectUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

QList<PhoenixMessage> FakeRealtimeServer::receivedEvents(const QString &event) const
{
    QList<PhoenixMessage> matching;
    for (const PhoenixMessage &message : received) {
        if (message.event == event)
            matching << message;
    }
    return matching;
}

int FakeRealtimeServer::receivedOn(int connection, const QString &event) const
{
    return m_countsOn.value({connection, event});
}

int FakeRealtimeServer::openConnections() const
{
    return int(m_sockets.size());
}

void FakeRealtimeServer::push(const PhoenixMessage &message)
{
    if (!m_sockets.isEmpty())
        m_sockets.last()->sendTextMessage(QString::fromUtf8(message.encode()));
}

void FakeRealtimeServer::receive(QWebSocket *socket, const QString &frame)
{
    // Kept before decoding, so a frame that fails to decode shows up here but not in received.
    rawFrames << frame.toUtf8();
    const auto message = PhoenixMessage::decode(frame.toUtf8());
    if (!message)
        return;
    received << *message;
    ++m_countsOn[{socket->property("connection").toInt(), message->event}];
    // The request's own refs go back in the reply, which lets the client match the answer to it.
    const auto reply = [&](const QJsonObject &response) {
        const QJsonObject payload{{"status", "ok"}, {"response", response}};
        socket->sendTextMessage(QString::fromUtf8(PhoenixMessage{message->joinRef, message->ref, message->topic, "phx_reply", payload}.encode()));
    };
    if (message->event == QLatin1String("heartbeat")) {
        if (answerHeartbeats)
            reply({});
    } else if (message->event == QLatin1String("phx_join")) {
        // The join is already recorded, so a test can hold back the answer and still see the
        // attempt.
        if (!answerJoins)
            return;
        const QJsonArray joined = message->payload["config"]["postgres_changes"].toArray();
        QJsonArray entries;
        if (joinReplyEntries) {
            entries = joinReplyEntries(joined);
        } else {
            for (qsizetype i = 0; i < joined.size(); ++i) {
                QJsonObject entry = joined[i].toObject();
                // Replaces any id the entry had; three entries get 101, 102 and 103.
                entry.insert("id", 101 + i);
                entries.append(entry);
            }
        }
        reply({{"postgres_changes", entries}});
    } else if (message->event == QLatin1String("phx_leave")) {
        reply({});
    }
}

} // namespace kestrel::test
