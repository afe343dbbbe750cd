#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/api_response.h"

#include <QJsonObject>
#include <QString>

namespace kestrel::backend::auth {

// Answers in the auth service's own shapes. A client that sends X-Supabase-Api-Version gets the
// 2024-01-01 body {"code","message"} and the header back; others get the legacy
// {"code":<status>,"error_code","msg"}. Both carry x-sb-error-code.
ApiResponse errorResponse(const ApiRequest &request, int status, const QString &errorCode, const QString &message,
                          const QJsonObject &extra = {});

// Throws the error above as an HttpError, so a handler can stop at any depth.
[[noreturn]] void fail(const ApiRequest &request, int status, const QString &errorCode, const QString &message,
                       const QJsonObject &extra = {});

// Echoes the API version header on a success answer, as the service does.
ApiResponse withApiVersion(const ApiRequest &request, ApiResponse response);

} // namespace kestrel::backend::auth
