#pragma once

#include <QByteArray>
#include <QTcpServer>

namespace kestrel::identity::test {

// A loopback HTTP server that answers every request with one fixed response, or never answers
// (an empty response): for provider answers the emulator cannot give and for time-outs.
class CannedHttpServer : public QObject {
public:
    explicit CannedHttpServer(int status = 0, QByteArray body = {}, QByteArray contentType = "application/json");

    QString host() const; // "127.0.0.1:PORT"
    int requests() const { return m_requests; }

    // A loopback port that nothing listens on.
    static quint16 closedPort();

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_response;
    int m_requests = 0;
};

} // namespace kestrel::identity::test
