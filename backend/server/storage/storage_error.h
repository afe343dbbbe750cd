#pragma once

#include "backend/server/core/api_response.h"
#include "backend/server/core/caller.h"

#include <QString>

namespace kestrel::backend {

class PgError;

// Errors worded as the hosted storage service words them: HTTP 400 for nearly everything, with
// the logical status inside the body, so clients that look at either see what they expect.
class StorageError {
public:
    static HttpError make(int httpStatus, const QString &statusCode, const QString &code, const QString &error,
                          const QString &message);

    static HttpError objectNotFound();
    static HttpError bucketNotFound();
    static HttpError duplicate();
    static HttpError accessDenied(const QString &message);
    static HttpError invalidJwt(const QString &message);
    static HttpError invalidJwt(jwt::Failure failure);
    static HttpError invalidInput(const QString &message);
    static HttpError invalidKey(const QString &key);
    static HttpError payloadTooLarge();
    static HttpError internal(const QString &message);

    // The gateway's answer for a caller that did not resolve (missing or bad key, bad token).
    static HttpError fromCallerFailure(const CallerResolution &resolution);
    // What a database failure means to a storage client; connection failures are passed on as they are.
    [[noreturn]] static void rethrowAsStorage(const PgError &error);
};

} // namespace kestrel::backend
