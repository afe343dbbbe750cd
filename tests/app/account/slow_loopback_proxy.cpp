/*
 * Relays each local TCP connection to an upstream address while delaying the start of it. The
 * constructor splits the address and starts listening; every accepted client then goes to relay,
 * which pairs it with its own upstream socket and lets a timer put off the connection attempt.
 * Answers flow straight back to the client and are counted.
 */
#include "tests/app/account/slow_loopback_proxy.h"

#include <QTcpSocket>
#include <QTimer>

namespace kestrel::test {

SlowLoopbackProxy::SlowLoopbackProxy(QString upstream, std::chrono::milliseconds delay)
    : m_delay(delay)
{
    const qsizetype colon = upstream.lastIndexOf(QLatin1Char(':'));
    m_upstreamHost = upstream.left(colon);
    m_upstreamPort = upstream.mid(colon + 1).toUShort();
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection())
            relay(client);
    });
}

QString SlowLoopbackProxy::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void SlowLoopbackProxy::relay(QTcpSocket *client)
{
    auto *upstream = new QTcpSocket(client);
    // Bytes that come in before the upstream is connected stay in the client's read buffer; the
    // connected handler below sends them on.
    connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] {
        if (upstream->state() == QAbstractSocket::ConnectedState)
            upstream->write(client->readAll());
    });
    connect(upstream, &QTcpSocket::connected, client, [client, upstream] { upstream->write(client->readAll()); });
    connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream] {
        const QByteArray answer = upstream->readAll();
        m_answeredBytes += int(answer.size());
        client->write(answer);
    });
    connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    // The upstream socket is the timer's context and a child of the client, so a client that
    // leaves early cancels the pending connect.
    QTimer::singleShot(m_delay, upstream, [this, upstream] { upstream->connectToHost(m_upstreamHost, m_upstreamPort); });
}

} // namespace kestrel::test
