#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>

namespace kestrel::test {

// A loopback HTTP server that answers requests in turn from a script (the last answer repeats) and
// keeps what it was sent.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    explicit ScriptedHttpServer(QList<Answer> script = {});
    QString url() const;
    // The next request gets the script's first answer.
    void setScript(QList<Answer> script)
    {
        m_script = std::move(script);
        m_scriptStart = m_requests.size();
    }
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QList<Answer> m_script;
    QList<Request> m_requests;
    qsizetype m_scriptStart = 0;
};

} // namespace kestrel::test
