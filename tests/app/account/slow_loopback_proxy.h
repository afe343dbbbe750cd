#pragma once

#include <QString>
#include <QTcpServer>

#include <chrono>

namespace kestrel::test {

// A loopback TCP relay that holds each new connection's first bytes for `delay` before passing them
// on to `upstream` ("host:port"): the service behind it answers, only late.
class SlowLoopbackProxy : public QObject {
    Q_OBJECT
public:
    SlowLoopbackProxy(QString upstream, std::chrono::milliseconds delay);
    // "127.0.0.1:PORT", the form an emulator host setting takes.
    QString hostAndPort() const;
    int answeredBytes() const { return m_answeredBytes; }

private:
    void relay(QTcpSocket *client);

    QTcpServer m_server;
    QString m_upstreamHost;
    quint16 m_upstreamPort = 0;
    std::chrono::milliseconds m_delay;
    int m_answeredBytes = 0;
};

} // namespace kestrel::test
