// Sockets whose first request asks for a websocket go to their owner's thread with the request
// unread, and the server goes on serving whatever the owner does with them at once.
#include "backend/server/http/http_server.h"
#include "backend/server/http/worker_pool.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

using kestrel::backend::ApiRequest;
using kestrel::backend::ApiResponse;
using kestrel::backend::HttpLimits;
using kestrel::backend::HttpServer;
using kestrel::backend::WorkerPool;

QByteArray upgradeRequest(int n)
{
    return "GET /socket/" + QByteArray::number(n) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
}

// The owner reads what it was handed and deletes the socket at once, on its own thread, as a
// refused upgrade does: the I/O thread must be done with the socket before it gets there.
struct Owner {
    QThread thread;
    QObject object;
    std::mutex mutex;
    std::vector<QByteArray> heads;
    std::atomic<int> taken{0};

    Owner()
    {
        object.moveToThread(&thread);
        thread.start();
    }
    ~Owner()
    {
        thread.quit();
        thread.wait();
    }

    void take(QTcpSocket *socket)
    {
        // The head may still be on its way in part.
        QByteArray head;
        while (!head.contains("\r\n\r\n") && (socket->bytesAvailable() > 0 || socket->waitForReadyRead(2000)))
            head += socket->readAll();
        delete socket;
        {
            const std::lock_guard lock(mutex);
            heads.push_back(head);
        }
        ++taken;
    }
};

TEST(WebSocketHandoff, EveryUpgradeReachesItsOwnerWholeAndTheServerServesOn)
{
    Owner owner;
    WorkerPool workers(2, QStringLiteral("handoff-worker"));
    HttpServer::Handlers handlers;
    handlers.serve = [](const ApiRequest &) {
        return ApiResponse::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    };
    handlers.webSocketOwner = &owner.object;
    handlers.takeWebSocket = [&owner](QTcpSocket *socket) { owner.take(socket); };
    HttpServer server(HttpLimits{}, std::move(handlers), &workers, 4);
    QString error;
    const quint16 port = server.listen(QHostAddress::LocalHost, 0, &error);
    ASSERT_NE(port, 0) << error.toStdString();

    constexpr int kSockets = 300;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < kSockets; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(client->waitForConnected(5000)) << i;
        const QByteArray request = upgradeRequest(i);
        // Half in two pieces: bytes that come after the head was recognised go along too.
        if (i % 2) {
            client->write(request.left(20));
            client->flush();
        } else {
            client->write(request);
        }
        client->flush();
        clients.push_back(std::move(client));
    }
    for (int i = 1; i < kSockets; i += 2) {
        clients[i]->write(upgradeRequest(i).mid(20));
        clients[i]->flush();
    }
    const bool allTaken = QTest::qWaitFor([&] { return owner.taken.load() == kSockets; }, 20000);
    ASSERT_TRUE(allTaken) << owner.taken.load() << " of " << kSockets;

    std::vector<QByteArray> heads;
    {
        const std::lock_guard lock(owner.mutex);
        heads = owner.heads;
    }
    std::vector<int> seen(kSockets, 0);
    for (const QByteArray &head : heads) {
        const int n = head.mid(head.indexOf("/socket/") + 8).split(' ').first().toInt();
        ASSERT_GE(n, 0);
        ASSERT_LT(n, kSockets);
        EXPECT_EQ(head, upgradeRequest(n)) << "the owner reads the request as the client sent it";
        ++seen[n];
    }
    for (int i = 0; i < kSockets; ++i)
        EXPECT_EQ(seen[i], 1) << "socket " << i;

    // Still serving. The listener runs on this thread: wait with its events processed.
    QTcpSocket plain;
    plain.connectToHost(QHostAddress::LocalHost, port);
    plain.write("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    const bool answered = QTest::qWaitFor([&] {
        answer += plain.readAll();
        return answer.contains("\"ok\":true");
    }, 5000);
    EXPECT_TRUE(answered && answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
}

} // namespace
