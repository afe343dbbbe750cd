/*
 * Serves the one function path behind a shared gate: handle() matches the path, answers a
 * preflight, checks the bearer JWT, and then passes the request on to the repair handler.
 * checkJwt() returns an answer only when it refuses, so an empty result lets the request through.
 * The service keeps a reference to the server context, which must outlive it.
 */
#include "backend/server/core/jwt.h"
#include "backend/server/core/service.h"
#include "backend/server/functions/repair_legacy_account.h"

#include <QJsonObject>

namespace kestrel::backend {

namespace {

constexpr qint64 kMaxBodyBytes = 64 * 1024;

// /functions/v1/<name>: the platform's own checks (a signed JWT as bearer, a known function), then
// the function. Functions answer their own errors; none of them is a relay error.
class FunctionsService final : public Service {
public:
    explicit FunctionsService(const ServerContext &context)
        : m_context(context)
        , m_repair(context, IdentityClient(context.options.identityEndpoint, context.options.identityApiKey))
    {
    }

    // The one function takes a small JSON object.
    BodyPlan bodyPlan(const ApiRequest &, const QString &) const override
    {
        // The refusal for an oversized body is built up front, with the CORS headers so that a
        // browser script can read it.
        return BodyPlan{kMaxBodyBytes, withCors(ApiResponse::json(413, QJsonObject{{QStringLiteral("error"), QStringLiteral("Request body too large")}})),
                        nullptr};
    }

    ApiResponse handle(const ApiRequest &request, const QString &subPath) override
    {
        if (subPath != QLatin1String("/repair-legacy-account"))
            return platformError(404, QStringLiteral("Requested function was not found"));
        // Browsers ask before a cross-origin call; the function answers that itself.
        if (request.method == "OPTIONS")
            return withCors(ApiResponse::empty(204));
        // Comes after the OPTIONS branch because a browser's preflight carries no Authorization
        // header.
        if (const auto refusal = checkJwt(request))
            return withCors(*refusal);
        return withCors(m_repair.handle(request));
    }

private:
    static ApiResponse platformError(int status, const QString &message)
    {
        // The body repeats the status as code, for example 401 beside "Missing authorization
        // header".
        return ApiResponse::json(status, QJsonObject{{QStringLiteral("code"), status}, {QStringLiteral("message"), message}});
    }

    static ApiResponse withCors(ApiResponse response)
    {
        response.withHeader("Access-Control-Allow-Origin", "*");
        response.withHeader("Access-Control-Allow-Headers", "authorization, x-client-info, apikey, content-type");
        response.withHeader("Access-Control-Allow-Methods", "POST, OPTIONS");
        return response;
    }

    std::optional<ApiResponse> checkJwt(const ApiRequest &request) const
    {
        const QByteArray authorization = request.header("authorization").trimmed();
        if (authorization.isEmpty())
            return platformError(401, QStringLiteral("Missing authorization header"));
        // Seven is the length of "bearer " with its space; the scheme matches in upper or lower
        // case, and a header with nothing after it is refused.
        if (authorization.size() <= 7 || authorization.left(7).compare("bearer ", Qt::CaseInsensitive) != 0)
            return platformError(401, QStringLiteral("Invalid JWT"));
        const jwt::Verified verified = jwt::verify(authorization.mid(7).trimmed(), m_context.jwtSecret, m_context.nowSeconds(),
                                                     m_context.options.clockSkewSeconds);
        // A failed check gives the same answer as a malformed header, so the reply does not say
        // which it was.
        if (!verified.ok())
            return platformError(401, QStringLiteral("Invalid JWT"));
        return std::nullopt;
    }

    const ServerContext &m_context;
    RepairLegacyAccount m_repair;
};

} // namespace

std::unique_ptr<Service> makeFunctionsService(ServerContext &context)
{
    return std::make_unique<FunctionsService>(context);
}

} // namespace kestrel::backend
