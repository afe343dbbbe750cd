/*
 * Builds the auth service's error answers and echoes the API version header. fail throws what
 * errorResponse builds, and errorResponse sends its own answer through withApiVersion, so the
 * version header of the request steers both the shape of the body and the echoed header.
 */
#include "backend/server/auth/auth_error.h"

namespace kestrel::backend::auth {

namespace {
constexpr char kVersionHeader[] = "x-supabase-api-version";
}

ApiResponse withApiVersion(const ApiRequest &request, ApiResponse response)
{
    const QByteArray version = request.header(kVersionHeader).trimmed();
    if (!version.isEmpty())
        response.withHeader("X-Supabase-Api-Version", version);
    return response;
}

ApiResponse errorResponse(const ApiRequest &request, int status, const QString &errorCode, const QString &message,
                          const QJsonObject &extra)
{
    // The extra keys go in first, so the fixed keys below replace an extra one of the same name.
    QJsonObject body = extra;
    if (request.hasHeader(kVersionHeader)) {
        body.insert(QStringLiteral("code"), errorCode);
        body.insert(QStringLiteral("message"), message);
    } else {
        body.insert(QStringLiteral("code"), status);
        body.insert(QStringLiteral("error_code"), errorCode);
        body.insert(QStringLiteral("msg"), message);
    }
    ApiResponse response = withApiVersion(request, ApiResponse::json(status, body));
    response.withHeader("x-sb-error-code", errorCode.toUtf8());
    return response;
}

void fail(const ApiRequest &request, int status, const QString &errorCode, const QString &message, const QJsonObject &extra)
{
    throw HttpError(errorResponse(request, status, errorCode, message, extra));
}

} // namespace kestrel::backend::auth
