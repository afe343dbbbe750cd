#include "backend/server/core/caller.h"
#include "backend/server/core/service.h"
#include "backend/server/db/pg_error.h"
#include "backend/server/rest/catalog_miss.h"
#include "backend/server/rest/query_parser.h"
#include "backend/server/rest/request_preferences.h"
#include "backend/server/rest/rest_errors.h"
#include "backend/server/rest/rpc_endpoint.h"
#include "backend/server/rest/schema_catalog.h"
#include "backend/server/rest/table_endpoint.h"

#include <QJsonObject>

namespace kestrel::backend {

namespace {

using namespace rest;

constexpr qsizetype kMaxBody = 1024 * 1024;

// The Data API: tables and remote procedures of schema `public`, served as the caller's role.
class RestService final : public Service {
public:
    explicit RestService(ServerContext &context)
        : m_context(context)
        , m_catalog(*context.pool)
    {
    }

    BodyPlan bodyPlan(const ApiRequest &, const QString &) const override
    {
        return BodyPlan{kMaxBody, tooLarge(), nullptr};
    }

    ApiResponse handle(const ApiRequest &request, const QString &subPath) override
    {
        if (request.body.size() > kMaxBody)
            return tooLarge();
        const CallerResolution resolution = resolveCaller(request, m_context.jwtSecret, m_context.nowSeconds(), m_context.options.clockSkewSeconds);
        if (!resolution.ok())
            return callerFailureResponse(resolution);
        const Caller &caller = resolution.caller;
        try {
            checkProfile(request);
            const RequestPreferences prefs = RequestPreferences::read(request);
            if (!prefs.acceptable) {
                return errorResponse(406, QStringLiteral("PGRST107"),
                                     QStringLiteral("None of these media types are available: %1").arg(prefs.acceptText));
            }
            const auto since = SchemaCatalog::Clock::now();
            try {
                return route(*m_catalog.current(), request, caller, subPath, prefs);
            } catch (const CatalogMiss &) {
                // The name may be newer than the cached catalog: look once more before answering.
                return route(*m_catalog.refresh(since), request, caller, subPath, prefs);
            }
        } catch (const QueryError &error) {
            return errorResponse(400, QStringLiteral("PGRST100"), error.message(), error.details());
        } catch (const PgError &error) {
            return pgErrorResponse(error, caller.role);
        }
    }

private:
    static ApiResponse tooLarge()
    {
        return ApiResponse::json(413, QJsonObject{{QStringLiteral("message"), QStringLiteral("Payload too large")},
                                                  {QStringLiteral("hint"), QStringLiteral("The request body is limited to 1 MiB.")}});
    }

    static void checkProfile(const ApiRequest &request)
    {
        const bool read = request.method == "GET" || request.method == "HEAD";
        const QByteArray profile = request.header(read ? "accept-profile" : "content-profile").trimmed();
        if (!profile.isEmpty() && profile != "public") {
            raise(406, QStringLiteral("PGRST106"), QStringLiteral("The schema must be one of the following: public"),
                  QString(), QStringLiteral("Only the following schemas are exposed: public"));
        }
    }

    ApiResponse route(const Catalog &catalog, const ApiRequest &request, const Caller &caller, const QString &subPath,
                      const RequestPreferences &prefs)
    {
        const QStringList parts = subPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() == 2 && parts.first() == QLatin1String("rpc"))
            return RpcEndpoint::serve(m_context, catalog, request, caller, parts.at(1), prefs);
        if (parts.size() == 1)
            return TableEndpoint::serve(m_context, catalog, request, caller, parts.first(), prefs);
        return errorResponse(404, QStringLiteral("PGRST125"), QStringLiteral("Invalid path specified in request URL"));
    }

    ServerContext &m_context;
    SchemaCatalog m_catalog;
};

} // namespace

std::unique_ptr<Service> makeRestService(ServerContext &context)
{
    return std::make_unique<RestService>(context);
}

} // namespace kestrel::backend
