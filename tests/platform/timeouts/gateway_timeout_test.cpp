// A bounded call must end with a time-out of its own type when the server accepts and never
// answers, must not mistake a refused connection for one, and must leave the gateway usable.
#include "platform/supabase/client_options.h"
#include "platform/supabase/http_gateway.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/support/run_task.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>

namespace kestrel::supabase {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Accepts every connection; stays silent until told to answer, then replies 200 to each request.
class LoopbackServer {
public:
    LoopbackServer()
    {
        // Port 0 lets the system pick a free port, so url() is meaningful only once listening has
        // begun. A failed listen fails the test without stopping it, as the ASSERT_ macros cannot
        // be used in a constructor.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_accepted;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int accepted() const { return m_accepted; }
    void startAnswering() { m_answering = true; }

private:
    void answer(QTcpSocket *socket)
    {
        // peek() leaves the bytes in place, so a request that arrives in pieces is judged whole at
        // the next readyRead. One received in full during the silence gets no late answer, because
        // startAnswering() only sets a flag.
        if (!m_answering || !socket->peek(64 * 1024).contains("\r\n\r\n"))
            return;
        socket->readAll();
        // Content-Length must match the body: {"ok":true} is 11 bytes.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n"
                      "Connection: close\r\n\r\n{\"ok\":true}");
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    int m_accepted = 0;
    bool m_answering = false;
};

HttpCall boundedCall(std::chrono::milliseconds timeout)
{
    HttpCall call;
    call.path = QStringLiteral("/rest/v1/companies");
    call.timeout = timeout;
    return call;
}

TEST(GatewayTimeout, SilentServerTimesOutAndTheNextCallSucceeds)
{
    LoopbackServer server;
    HttpGateway gateway(server.url(), "anon-key");

    // The 300 ms limit is the gateway's; the 10 s one is runTask's backstop, which throws
    // std::runtime_error and so would fail this check.
    EXPECT_THROW(runTask(gateway.send(boundedCall(300ms)), 10s), TimeoutException);
    // Shows that the server took the connection, so the time-out came from its silence.
    EXPECT_GE(server.accepted(), 1);

    server.startAnswering();
    const HttpAnswer answer = runTask(gateway.send(boundedCall(5s)), 10s);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, QByteArray("{\"ok\":true}"));
}

TEST(GatewayTimeout, TimeOutsRepeatWithoutWedgingTheGateway)
{
    // More silent calls than the network manager keeps connections per host.
    LoopbackServer server;
    HttpGateway gateway(server.url(), "anon-key");
    // If timed-out calls kept their connections, later ones would queue and time out just the
    // same, so the answered call after the loop is what tells the two apart.
    for (int i = 0; i < 8; ++i)
        EXPECT_THROW(runTask(gateway.send(boundedCall(200ms)), 10s), TimeoutException) << "call " << i;
    server.startAnswering();
    EXPECT_EQ(runTask(gateway.send(boundedCall(5s)), 10s).status, 200);
}

TEST(GatewayTimeout, RefusedConnectionIsATransportFailure)
{
    quint16 closedPort = 0;
    {
        // The probe takes a free port and releases it at the end of this scope, so the connection
        // below is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    HttpGateway gateway(QStringLiteral("http://127.0.0.1:%1").arg(closedPort), "anon-key");
    EXPECT_THROW(runTask(gateway.send(boundedCall(5s)), 10s), TransportException);
}

TEST(GatewayTimeout, StorageCallsKeepTheTimeOutType)
{
    LoopbackServer server;
    HttpGateway gateway(server.url(), "anon-key");
    ClientOptions options;
    // Here the limit comes from the client's options, not from an HttpCall.
    options.requestTimeout = 300ms;
    StorageClient storage(gateway, options);
    EXPECT_THROW(runTask(storage.from(QStringLiteral("compliance-docs")).download(QStringLiteral("co/a.txt")), 10s),
                 TimeoutException);
}

} // namespace
} // namespace kestrel::supabase
