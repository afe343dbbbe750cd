/*
 * Serves one prepared HTTP response over loopback. The constructor builds the response once and
 * listens on a port the system picks, which host() reports. Each connection goes to serve(), which
 * gathers bytes until a full request is in, counts it and replies. With status 0 the response
 * stays empty, so the request is counted but the connection is left open without an answer.
 */
#include "tests/platform/identity/canned_http_server.h"

#include <QTcpSocket>

#include <memory>

namespace kestrel::identity::test {

CannedHttpServer::CannedHttpServer(int status, QByteArray body, QByteArray contentType)
{
    if (status != 0) {
        m_response = "HTTP/1.1 " + QByteArray::number(status) + " Canned\r\nContent-Type: " + contentType +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QString CannedHttpServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void CannedHttpServer::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    // Shared because a request may arrive over several readyRead signals.
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
        received->append(socket->readAll());
        const qsizetype headerEnd = received->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Answer once the whole body is in, so the client never sees a reset mid-upload.
        qsizetype length = 0;
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() drops; 15 is the length of
        // "content-length:".
        for (const QByteArray &line : received->left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (received->size() < headerEnd + 4 + length)
            return;
        received->clear();
        ++m_requests;
        if (!m_response.isEmpty()) {
            socket->write(m_response);
            socket->disconnectFromHost();
        }
    });
}

// The port is free when this returns, but it is not reserved.
quint16 CannedHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace kestrel::identity::test
