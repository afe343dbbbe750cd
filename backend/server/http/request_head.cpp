/*
 * Turns the bytes of a connection into an HTTP/1.x request head and a decoded chunked body. The
 * head parser keeps nothing between calls: it rereads the buffer from the front each time, answers
 * NeedMore until the blank line is there, and leaves the buffer untouched, reporting how many
 * bytes the head took. The chunk decoder instead remembers its step and the bytes still due, and
 * cuts what it used off the buffer. Both take their lines through lineEnd, so they agree on what
 * ends a line.
 */
#include "backend/server/http/request_head.h"

namespace kestrel::backend {

namespace {

bool isTokenChar(char c)
{
    // Explicit ranges keep the answer independent of the locale, and bytes above 0x7f fall through
    // to false whether char is signed or not.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
    case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(const QByteArray &text)
{
    // The loop below would accept an empty text, since it finds no bad character in it.
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// A header value may hold visible characters, spaces and tabs, and bytes of UTF-8; no other controls.
bool isFieldValue(const QByteArray &text)
{
    for (char c : text) {
        // Where char is signed, UTF-8 bytes are negative and would count as controls without the
        // cast.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

HeadParse refused(int status, const char *message)
{
    // Starts from a fresh result, so nothing parsed so far goes out with a refusal and consumed
    // stays 0.
    HeadParse result;
    result.state = HeadParse::State::Refused;
    result.status = status;
    result.message = message;
    return result;
}

// A line ends at LF; a CR just before it is dropped. Returns the index of the LF or -1.
qsizetype lineEnd(const QByteArray &buffer, qsizetype from, QByteArray *line)
{
    const qsizetype lf = buffer.indexOf('\n', from);
    if (lf < 0)
        return -1;
    qsizetype end = lf;
    // The guard keeps an empty line from looking at the byte before its start. For "a\r\n" read
    // from 0, the LF is at 2, end drops to 1, the line is "a" and the next one starts at 3.
    if (end > from && buffer.at(end - 1) == '\r')
        --end;
    *line = buffer.mid(from, end - from);
    return lf;
}

bool hasToken(const QByteArray &list, const char *token)
{
    for (const QByteArray &part : list.split(',')) {
        // Compares whole list elements, so "Keep-Alive, Upgrade" holds "upgrade" but "closed" does
        // not hold "close".
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray RequestHead::header(const QByteArray &lowerName) const
{
    // Names are stored lower-cased and compared exactly, so the caller must pass lower case. The
    // first of several equal names wins; a missing header and an empty one look alike.
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

HeadParse parseRequestHead(const QByteArray &buffer, const HttpLimits &limits)
{
    // Blank lines before a request are allowed between pipelined requests.
    qsizetype start = 0;
    while (start < buffer.size() && (buffer.at(start) == '\r' || buffer.at(start) == '\n'))
        ++start;
    // Counts bytes, not lines: two CRLF pairs pass and a fifth byte is refused.
    if (start > 4)
        return refused(400, "Malformed request");

    QByteArray requestLine;
    const qsizetype firstEnd = lineEnd(buffer, start, &requestLine);
    if (firstEnd < 0) {
        // Without an LF the line's final length is unknown, but what has arrived may already be
        // over the limit; waiting on would let the buffer grow.
        if (buffer.size() - start > limits.maxRequestLine)
            return refused(414, "Request line too long");
        return {};
    }
    if (requestLine.size() > limits.maxRequestLine)
        return refused(414, "Request line too long");

    HeadParse result;
    RequestHead &head = result.head;
    {
        const qsizetype sp1 = requestLine.indexOf(' ');
        const qsizetype sp2 = sp1 < 0 ? -1 : requestLine.indexOf(' ', sp1 + 1);
        // Exactly two spaces are allowed. In "GET /a HTTP/1.1" they are at 3 and 6, so the target
        // is the 2 bytes from 4 and the version starts at 7.
        if (sp1 <= 0 || sp2 < 0 || requestLine.indexOf(' ', sp2 + 1) >= 0)
            return refused(400, "Malformed request line");
        head.method = requestLine.left(sp1);
        head.target = requestLine.mid(sp1 + 1, sp2 - sp1 - 1);
        const QByteArray version = requestLine.mid(sp2 + 1);
        if (!isToken(head.method) || head.target.isEmpty())
            return refused(400, "Malformed request line");
        for (char c : head.target) {
            const auto u = static_cast<unsigned char>(c);
            if (u <= 0x20 || u == 0x7f)
                return refused(400, "Malformed request line");
        }
        // The shape is checked before the number, so "HTTP/2.0" gets 505 while "HTTP/2" gets 400.
        if (version.size() != 8 || !version.startsWith("HTTP/"))
            return refused(400, "Malformed request line");
        if (version == "HTTP/1.1")
            head.minorVersion = 1;
        else if (version == "HTTP/1.0")
            head.minorVersion = 0;
        else
            return refused(505, "HTTP version not supported");
        // An absolute target names the path after its authority.
        if (!head.target.startsWith('/')) {
            const qsizetype scheme = head.target.indexOf("://");
            if (scheme <= 0)
                return refused(400, "Malformed request target");
            const qsizetype path = head.target.indexOf('/', scheme + 3);
            head.target = path < 0 ? QByteArray("/") : head.target.mid(path);
        }
    }

    qsizetype at = firstEnd + 1;
    qsizetype headerBytes = 0;
    int contentLengths = 0;
    bool hasTransferEncoding = false;
    QByteArray transferEncoding;
    for (;;) {
        QByteArray line;
        const qsizetype end = lineEnd(buffer, at, &line);
        if (end < 0) {
            // The unfinished line counts too, so one endless header cannot escape the limit.
            if (headerBytes + (buffer.size() - at) > limits.maxHeaderBytes)
                return refused(431, "Request headers too large");
            return {};
        }
        // Raw bytes with their line endings, the closing blank line included.
        headerBytes += end + 1 - at;
        if (headerBytes > limits.maxHeaderBytes)
            return refused(431, "Request headers too large");
        at = end + 1;
        if (line.isEmpty())
            break;
        if (head.headers.size() >= limits.maxHeaderCount)
            return refused(431, "Request headers too large");
        // Folded lines and space before the colon let two parsers disagree about a request.
        if (line.at(0) == ' ' || line.at(0) == '\t')
            return refused(400, "Folded header line");
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return refused(400, "Malformed header line");
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // The name is not trimmed: "Host : x" yields "host " with its space, which is no token.
        if (!isToken(name) || !isFieldValue(value))
            return refused(400, "Malformed header line");
        if (name == "content-length") {
            ++contentLengths;
            if (contentLengths > 1)
                return refused(400, "More than one Content-Length");
            // Eighteen digits always fit a qint64, so the conversion below cannot overflow.
            if (value.isEmpty() || value.size() > 18)
                return refused(400, "Invalid Content-Length");
            // toLongLong alone would also take a sign, as in "+5".
            for (char c : value) {
                if (c < '0' || c > '9')
                    return refused(400, "Invalid Content-Length");
            }
            head.contentLength = value.toLongLong();
        } else if (name == "transfer-encoding") {
            // Repeated fields join into one list: "gzip" then "chunked" becomes "gzip,chunked",
            // which is refused below with 501.
            if (hasTransferEncoding)
                transferEncoding += ',';
            hasTransferEncoding = true;
            transferEncoding += value;
        }
        head.headers.append({name, value});
    }
    // An index from the front of the buffer, so skipped blank lines are included.
    result.consumed = at;

    if (hasTransferEncoding) {
        // Tests the count, not the length, so even "Content-Length: 0" conflicts.
        if (contentLengths > 0)
            return refused(400, "Content-Length with Transfer-Encoding");
        if (head.minorVersion == 0)
            return refused(400, "Transfer-Encoding in HTTP/1.0");
        if (transferEncoding.trimmed().compare("chunked", Qt::CaseInsensitive) != 0)
            return refused(501, "Transfer-Encoding not supported");
        head.chunked = true;
    }
    // A chunked request has length 0 here; its limit is applied in ChunkedDecoder::feed. Unlike
    // other refusals, this one keeps the target.
    if (head.contentLength > limits.maxBodyBytes) {
        HeadParse tooLarge = refused(413, "Payload too large");
        tooLarge.head.target = head.target;
        return tooLarge;
    }

    const QByteArray connection = head.header("connection");
    head.keepAlive = head.minorVersion == 1 && !hasToken(connection, "close");
    const QByteArray expect = head.header("expect");
    if (!expect.isEmpty()) {
        if (expect.compare("100-continue", Qt::CaseInsensitive) != 0)
            return refused(417, "Expectation failed");
        // An HTTP/1.0 request may carry the expectation, but it is ignored.
        head.expectContinue = head.minorVersion == 1;
    }
    head.upgradeWebSocket = hasToken(connection, "upgrade") && head.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    result.state = HeadParse::State::Done;
    return result;
}

// Runs the steps until the input or the body ends. "4\r\nWiki\r\n0\r\n\r\n" sets m_left to 4,
// copies "Wiki", takes the empty line after it, reads size 0, and the blank line gives Done. The
// step then stays at Trailer, so another body needs a new decoder.
ChunkedDecoder::Result ChunkedDecoder::feed(QByteArray &buffer, QByteArray &body, qint64 maxBody)
{
    constexpr qsizetype kMaxLine = 4096;
    qsizetype at = 0;
    Result result = Result::NeedMore;
    for (;;) {
        if (m_step == Step::Data) {
            // Takes what is there; the rest of the chunk stays in m_left for the next call.
            const qsizetype take = qMin<qint64>(m_left, buffer.size() - at);
            body.append(buffer.constData() + at, take);
            at += take;
            m_left -= take;
            if (m_left > 0)
                break;
            m_step = Step::DataEnd;
            continue;
        }
        QByteArray line;
        const qsizetype end = lineEnd(buffer, at, &line);
        if (end < 0) {
            if (buffer.size() - at > kMaxLine)
                result = Result::Bad;
            break;
        }
        at = end + 1;
        if (m_step == Step::DataEnd) {
            if (!line.isEmpty()) {
                result = Result::Bad;
                break;
            }
            m_step = Step::Size;
        } else if (m_step == Step::Size) {
            const qsizetype semicolon = line.indexOf(';');
            const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            // Fifteen hex digits stay below 2^60, so m_left cannot overflow. An extension is cut
            // off first: "1a;x=y" is 26.
            bool ok = !digits.isEmpty() && digits.size() <= 15;
            for (char c : digits)
                ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
            if (!ok) {
                result = Result::Bad;
                break;
            }
            m_left = digits.toLongLong(nullptr, 16);
            // Judged by the announced size, before any of the chunk's data is copied.
            if (body.size() + m_left > maxBody) {
                result = Result::TooLarge;
                break;
            }
            m_step = m_left == 0 ? Step::Trailer : Step::Data;
        } else { // Trailer: fields are dropped, a blank line ends the body
            if (line.isEmpty()) {
                result = Result::Done;
                break;
            }
        }
    }
    // Runs for every result; after Done, what remains belongs to whatever follows the body.
    buffer.remove(0, at);
    return result;
}

} // namespace kestrel::backend
