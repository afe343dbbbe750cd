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
    // Waits for the socket to take more bytes, else for bytes to read.
    virtual bool wantsWrite() const = 0;
    // Does what the socket allows without blocking; returns the answer once there is one.
    virtual std::optional<ApiResponse> advance() = 0;
};

} // namespace kestrel::backend
