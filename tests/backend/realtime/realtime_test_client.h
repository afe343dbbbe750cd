#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QWebSocket>

#include <functional>
#include <optional>

namespace kestrel::test {

// A received channel message, the same whichever serializer carried it.
struct ChannelMessage {
    QJsonValue joinRef;
    QJsonValue ref;
    QString topic;
    QString event;
    QJsonObject payload;
    QString rawText;
};

// A blocking websocket client of /realtime/v1/websocket for tests, speaking vsn 1.0.0 (objects) or
// 2.0.0 (arrays).
class RealtimeTestClient {
public:
    explicit RealtimeTestClient(QString vsn = QStringLiteral("2.0.0"));

    // Opens the socket with the given query (apikey, vsn, ...); false when it did not open.
    bool open(const QString &query);
    bool openWithKey(const QByteArray &apiKey);
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Waits for the server to close the socket.
    bool waitClosed(int timeoutMs = 5000);

    void send(const QJsonValue &joinRef, const QString &ref, const QString &topic, const QString &event,
              const QJsonObject &payload);
    // Sends phx_join with ref = join_ref and returns the reply.
    std::optional<ChannelMessage> join(const QString &topic, const QString &ref, const QJsonArray &postgresChanges,
                                       const QByteArray &accessToken);

    // The first message not yet taken that matches, waiting up to timeoutMs; taken off the queue.
    std::optional<ChannelMessage> take(const std::function<bool(const ChannelMessage &)> &match, int timeoutMs = 5000);
    std::optional<ChannelMessage> takeReply(const QString &ref, int timeoutMs = 5000);
    std::optional<ChannelMessage> takeEvent(const QString &topic, const QString &event, int timeoutMs = 5000);
    // Everything received so far and not taken.
    QList<ChannelMessage> pending();

private:
    QString m_vsn;
    QWebSocket m_socket;
    QList<ChannelMessage> m_received;
};

} // namespace kestrel::test
