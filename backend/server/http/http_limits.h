#pragma once

#include <QtGlobal>

namespace kestrel::backend {

// How much a client may send and how long it may take. Checked as bytes arrive, so a client that
// sends too much is answered and dropped before its bytes are kept.
struct HttpLimits {
    qsizetype maxRequestLine = 8 * 1024;
    qsizetype maxHeaderBytes = 32 * 1024;
    int maxHeaderCount = 100;
    qint64 maxBodyBytes = 50LL * 1024 * 1024;
    // A request's head must be complete this long after its first byte (or after the connection opened).
    int headerTimeoutMs = 10'000;
    // A keep-alive connection with no request in flight is closed after this long; also the longest
    // pause allowed while a body arrives.
    int idleTimeoutMs = 60'000;
};

} // namespace kestrel::backend
