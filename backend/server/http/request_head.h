#pragma once

#include "backend/server/http/http_limits.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace kestrel::backend {

// The start line and headers of one HTTP/1.x request, and how its body is framed.
struct RequestHead {
    QByteArray method;
    QByteArray target;                            // origin form: path and query, still encoded
    int minorVersion = 1;                         // HTTP/1.<minor>
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, values trimmed
    bool chunked = false;
    qint64 contentLength = 0;
    bool keepAlive = true;
    bool expectContinue = false;
    bool upgradeWebSocket = false;

    QByteArray header(const QByteArray &lowerName) const;
};

// Reads a request head off the front of a buffer that grows as bytes arrive.
struct HeadParse {
    enum class State { NeedMore, Done, Refused };
    State state = State::NeedMore;
    qsizetype consumed = 0; // bytes of the head, with its blank line, when Done
    int status = 0;         // the answer to give when Refused; the connection is closed after it
    QByteArray message;
    RequestHead head;
};

// Looks at `buffer` from the start. Refuses, without waiting for more, as soon as a limit is
// passed: 414 for the request line, 431 for the headers; 400 for bad framing (duplicate or signed
// Content-Length, Content-Length with Transfer-Encoding, folded or malformed headers); 413 when the
// announced body is over the limit; 501 for a transfer coding other than chunked; 505 for a version
// other than HTTP/1.0 or 1.1; 417 for an expectation other than 100-continue.
HeadParse parseRequestHead(const QByteArray &buffer, const HttpLimits &limits);

// Reads chunked body framing as it arrives, keeping only the data.
class ChunkedDecoder {
public:
    enum class Result { NeedMore, Done, Bad, TooLarge };
    // Consumes what it can from the front of `buffer`, appending data to `body`.
    Result feed(QByteArray &buffer, QByteArray &body, qint64 maxBody);

private:
    enum class Step { Size, Data, DataEnd, Trailer };
    Step m_step = Step::Size;
    qint64 m_left = 0;
};

} // namespace kestrel::backend
