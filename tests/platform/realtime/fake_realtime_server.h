#pragma once

#include "platform/supabase/phoenix_message.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWebSocketServer>

#include <functional>

class QWebSocket;

namespace kestrel::test {

// A loopback realtime server that tests steer: it records every message and connection, answers
// heartbeats and joins unless told not to, and pushes what a test gives it.
class FakeRealtimeServer : public QObject {
    Q_OBJECT
public:
    FakeRealtimeServer();
    ~FakeRealtimeServer() override;

    // The project URL a client is given.
    QString projectUrl() const;

    bool answerHeartbeats = true;
    bool answerJoins = true;
    // The postgres_changes of a join reply; by default the join's entries echoed with ids 101, 102, ...
    std::function<QJsonArray(const QJsonArray &joined)> joinReplyEntries;

    QList<QUrl> connectionUrls;
    QList<supabase::PhoenixMessage> received;
    QList<QByteArray> rawFrames;

    QList<supabase::PhoenixMessage> receivedEvents(const QString &event) const;
    // How many messages of `event` came in all on connection `connection` (an index into connectionUrls).
    int receivedOn(int connection, const QString &event) const;
    int openConnections() const;
    // To the newest connection.
    void push(const supabase::PhoenixMessage &message);

private:
    void receive(QWebSocket *socket, const QString &frame);

    QWebSocketServer m_server;
    QList<QWebSocket *> m_sockets;
    QHash<QPair<int, QString>, int> m_countsOn; // by connection and event
};

} // namespace kestrel::test
