#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>

namespace kestrel::test {

// A loopback HTTP server for checking a client's requests and its reading of answers a real server
// rarely gives. It keeps every request it was sent and answers them in turn from a script (the last
// answer repeats; with no script, an empty 200 JSON answer), or never answers when silent.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json"; // empty: no Content-Type header
        HeaderList headers = {};                     // written as given, after the Content-Type
        // With `Connection: close` among the headers the server closes the connection after the answer.
    };
    struct Request {
        QByteArray method;
        QByteArray target;
        HeaderList headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    explicit LoopbackHttpServer(QList<Answer> script = {});

    QString url() const;  // "http://127.0.0.1:PORT"
    QString host() const; // "127.0.0.1:PORT"

    // The next request gets the script's first answer.
    void setScript(QList<Answer> script);
    // Every request from now on gets this answer: status, the headers as given and the body.
    void answer(int status, HeaderList headers, QByteArray body);
    // Accepts requests and keeps them, but never answers (for time-outs).
    void setSilent(bool silent) { m_silent = silent; }

    const QList<Request> &requests() const { return m_requests; }

    // A loopback port that nothing listens on.
    static quint16 closedPort();

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QList<Answer> m_script;
    QList<Request> m_requests;
    qsizetype m_scriptStart = 0;
    bool m_silent = false;
};

} // namespace kestrel::test
