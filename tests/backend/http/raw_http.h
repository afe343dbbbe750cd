#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace kestrel::test {

// A plain TCP client for tests of the server's HTTP framing: bytes go out exactly as given.
class RawHttp {
public:
    explicit RawHttp(quint16 port);
    ~RawHttp();
    RawHttp(const RawHttp &) = delete;
    RawHttp &operator=(const RawHttp &) = delete;

    bool connected() const { return m_fd >= 0; }
    bool send(const QByteArray &bytes);

    struct Response {
        int status = 0; // 0: no complete answer in time
        QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };
    // Reads one answer (content-length framed); an interim 1xx comes back as its own answer.
    Response read(int timeoutMs = 10'000);
    // True when the server closes the connection within the time (end of stream or reset).
    bool closedWithin(int timeoutMs);

private:
    bool fill(int timeoutMs);

    int m_fd = -1;
    QByteArray m_in;
    bool m_eof = false;
};

} // namespace kestrel::test
