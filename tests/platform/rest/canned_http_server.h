#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

namespace kestrel::test {

// A loopback HTTP server that answers every request with one canned response and keeps what
// it was sent, for checking a client's request and its reading of answers a real server rarely gives.
class CannedHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };

    CannedHttpServer();
    QString url() const;
    // The whole response: status line, headers and body are written as given (Content-Length added).
    void answer(int status, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body);
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_response;
    QList<Request> m_requests;
};

} // namespace kestrel::test
