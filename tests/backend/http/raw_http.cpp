/*
 * Speaks HTTP over one loopback TCP socket by hand, so a test can send partial or malformed bytes
 * and see what comes back. Received bytes gather in m_in through fill(); read() cuts one answer
 * off the front and leaves the rest for the next call, which keeps pipelined answers apart. Once
 * m_eof is set no more is received, but answers already buffered can still be read.
 */
#include "tests/backend/http/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace kestrel::test {

RawHttp::RawHttp(quint16 port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawHttp::~RawHttp()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawHttp::send(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed
        // peer an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(m_fd, bytes.constData() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

// False means either a timeout or a closed connection; only the second sets m_eof.
bool RawHttp::fill(int timeoutMs)
{
    if (m_eof)
        return false;
    pollfd entry{m_fd, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        m_eof = true;
        return false;
    }
    m_in.append(buffer, n);
    return true;
}

QByteArray RawHttp::Response::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

RawHttp::Response RawHttp::read(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Clamped at 0 because poll() treats a negative timeout as wait forever; 0 still picks up
    // bytes that have already arrived.
    auto left = [&] {
        return static_cast<int>(std::max<qint64>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
    };
    Response response;
    qsizetype end;
    while ((end = m_in.indexOf("\r\n\r\n")) < 0) {
        if (!fill(left()))
            return response;
    }
    const QList<QByteArray> lines = m_in.left(end).split('\n');
    Response parsed;
    // In "HTTP/1.1 200 OK" the code starts at offset 9.
    parsed.status = lines.first().mid(9, 3).toInt();
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        parsed.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
        if (parsed.headers.last().first == "content-length")
            length = parsed.headers.last().second.toLongLong();
    }
    if (parsed.status >= 100 && parsed.status < 200)
        length = 0;
    while (m_in.size() < end + 4 + length) {
        // The partial answer stays in m_in, so a later read() can finish it.
        if (!fill(left()))
            return response;
    }
    parsed.body = m_in.mid(end + 4, length);
    m_in.remove(0, end + 4 + length);
    return parsed;
}

bool RawHttp::closedWithin(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_eof) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        // The result is ignored: data that arrives is kept for read(), and only m_eof or the
        // deadline ends the loop.
        fill(static_cast<int>(left));
    }
    return true;
}

} // namespace kestrel::test
