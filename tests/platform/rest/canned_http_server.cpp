/*
 * Listens on a free loopback port, collects the bytes of each connection until a whole request is
 * there, records it and writes back the prepared response. A partial request waits in a property
 * of its socket, so connections do not mix their data. The response is shared by all connections
 * and stays in force until answer() replaces it.
 */
#include "tests/platform/rest/canned_http_server.h"

#include <QTcpSocket>

namespace kestrel::test {

// The first match wins. A missing header and an empty one both give an empty array.
QByteArray CannedHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

CannedHttpServer::CannedHttpServer()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    });
}

QString CannedHttpServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void CannedHttpServer::answer(int status, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body)
{
    m_response = "HTTP/1.1 " + QByteArray::number(status) + " Canned\r\n";
    for (const auto &[name, value] : headers)
        m_response += name + ": " + value + "\r\n";
    m_response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Runs on each readyRead, which may bring any part of a request, so it parses from the start again
// each time.
void CannedHttpServer::serve(QTcpSocket *socket)
{
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    const qsizetype headerEnd = buffered.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        socket->setProperty("buffered", buffered);
        return;
    }
    Request request;
    const QList<QByteArray> lines = buffered.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        if (request.headers.last().first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = request.headers.last().second.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and a length of 20, 124 bytes are
    // needed.
    if (buffered.size() < headerEnd + 4 + length) {
        socket->setProperty("buffered", buffered);
        return;
    }
    request.body = buffered.mid(headerEnd + 4, length);
    socket->setProperty("buffered", QByteArray());
    m_requests.append(request);
    socket->write(m_response);
    socket->flush();
}

} // namespace kestrel::test
