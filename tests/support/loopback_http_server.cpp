/*
 * Serves scripted HTTP answers to a client under test over loopback sockets. Each accepted
 * socket's readyRead leads to serve(), which cuts complete requests out of the byte stream,
 * records them and writes the matching answer. The place in the script is derived from the number
 * of recorded requests, so all connections share one sequence. Bytes of an unfinished request wait
 * in a property of their socket. The work is driven by Qt signals, so the test must run an event
 * loop.
 */
#include "tests/support/loopback_http_server.h"

#include <QTcpSocket>

namespace kestrel::test {

QByteArray LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    // The first match wins. An absent header and an empty value both give an empty array;
    // hasHeader() tells them apart.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool LoopbackHttpServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

LoopbackHttpServer::LoopbackHttpServer(QList<Answer> script)
    : m_script(std::move(script))
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    });
}

QString LoopbackHttpServer::url() const
{
    return QStringLiteral("http://") + host();
}

QString LoopbackHttpServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void LoopbackHttpServer::setScript(QList<Answer> script)
{
    m_script = std::move(script);
    // Earlier requests stay recorded: after three of them the start is 3, and the next request
    // gets index 3 - 3 = 0.
    m_scriptStart = m_requests.size();
}

void LoopbackHttpServer::answer(int status, HeaderList headers, QByteArray body)
{
    // The empty content type suppresses the default application/json, leaving the caller's headers
    // in charge.
    setScript({Answer{status, std::move(body), QByteArray(), std::move(headers)}});
}

quint16 LoopbackHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::serve(QTcpSocket *socket)
{
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    // One read may hold several requests, or only part of one.
    for (;;) {
        const qsizetype headerEnd = buffered.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            break;
        Request request;
        const QList<QByteArray> lines = buffered.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Only the first colon splits, so a Host value keeps its port.
            if (colon <= 0)
                continue;
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            if (request.headers.last().first.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = request.headers.last().second.toLongLong();
        }
        // Answer once the whole body is in, so the client never sees a reset mid-upload.
        if (buffered.size() < headerEnd + 4 + length)
            break;
        // With headerEnd 50 and length 11 the request ends at 50 + 4 + 11 = 65; later bytes belong
        // to the next one.
        request.body = buffered.mid(headerEnd + 4, length);
        buffered = buffered.mid(headerEnd + 4 + length);

        // Must come before the append below, which moves the index. With two answers, requests 0,
        // 1 and 2 get answers 0, 1 and 1.
        const Answer answer = m_script.isEmpty() ? Answer{}
                                                 : m_script.value(qMin(m_requests.size() - m_scriptStart, m_script.size() - 1));
        m_requests.append(request);
        // A silent request has already been recorded, so it still uses up a script step.
        if (m_silent)
            continue;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Loopback\r\n";
        if (!answer.contentType.isEmpty())
            response += "Content-Type: " + answer.contentType + "\r\n";
        bool closing = false;
        for (const auto &[name, value] : answer.headers) {
            response += name + ": " + value + "\r\n";
            closing = closing || (name.compare("Connection", Qt::CaseInsensitive) == 0 &&
                                  value.compare("close", Qt::CaseInsensitive) == 0);
        }
        // The length is written here for every answer, so a scripted Content-Length would appear
        // twice.
        response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
        socket->write(response);
        socket->flush();
        if (closing) {
            socket->disconnectFromHost();
            // Requests queued behind a closing answer are dropped, not served.
            buffered.clear();
            break;
        }
    }
    socket->setProperty("buffered", buffered);
}

} // namespace kestrel::test
