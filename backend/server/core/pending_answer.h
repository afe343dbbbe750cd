#pragma once

#include "backend/server/core/api_response.h"

#include <optional>

namespace kestrel::backend {

// A request whose answer is being worked out on its connection's own thread, waiting on a socket
// (a database connection driven without blocking) rather than holding a worker thread.
class PendingAnswer {
public:
    virtual ~PendingAnswer() = default;
    virtual int socket() const = 0;
    // Sends what it then waits on: the last thing done before the loop sleeps, so the other end
    // runs while this thread does not. False when nothing could be sent (a worker takes the request).
    virtual bool begin() = 0;
    // Waits for the socket to take more bytes, else for bytes to read.
    virtual bool wantsWrite() const = 0;
    // Does what the socket allows without blocking; returns the answer once there is one.
    virtual std::optional<ApiResponse> advance() = 0;
};

} // namespace kestrel::backend
