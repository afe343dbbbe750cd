/*
 * Serves the tables and functions of the public schema over REST. Both entry points go through one
 * planning step that resolves the caller, reads the preferences and routes the path to an
 * endpoint. The result is either a finished response or a statement to run as the caller: `handle`
 * runs it on the spot, `start` gives it back. Where planning would have to wait for the database,
 * `start` gives back std::monostate, and the request then needs `handle` on a thread that may
 * block.
 */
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

// 1,048,576 bytes. A body of exactly this size is accepted, because the check in plan refuses only
// larger ones.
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
        Started started = plan(request, subPath, true);
        if (auto *statement = std::get_if<CallerStatement>(&started))
            return answerCallerStatement(*m_context.pool, request, *statement);
        // With mayBlock true, plan does not return std::monostate, so a response is the one
        // alternative left.
        return std::get<ApiResponse>(std::move(started));
    }

    Started start(const ApiRequest &request, const QString &subPath) override
    {
        return plan(request, subPath, false);
    }

private:
    // The answer, or the statement that makes it. `mayBlock` false: on a socket's thread, so nothing
    // here may wait for the database; what would (a catalog to load or refresh, statements that
    // share a connection) is left to a worker.
    Started plan(const ApiRequest &request, const QString &subPath, bool mayBlock)
    {
        // Repeats the limit that bodyPlan announces, so an oversized body is refused before any
        // token or query work.
        if (request.body.size() > kMaxBody)
            return tooLarge();
        const CallerResolution resolution = resolveCaller(request, m_context.jwtSecret, m_context.nowSeconds(), m_context.options.clockSkewSeconds);
        if (!resolution.ok())
            return callerFailureResponse(resolution);
        const Caller &caller = resolution.caller;
        const QString role = caller.role;
        // Holds the role by value because the handler is stored in the statement and can run after
        // plan has returned.
        auto failure = [role](const PgError &error) { return pgErrorResponse(error, role); };
        try {
            checkProfile(request);
            const RequestPreferences prefs = RequestPreferences::read(request);
            if (!prefs.acceptable) {
                return errorResponse(406, QStringLiteral("PGRST107"),
                                     QStringLiteral("None of these media types are available: %1").arg(prefs.acceptText));
            }
            // Taken before the first routing, so the time handed to refresh lies ahead of the miss
            // that calls for it.
            const auto since = SchemaCatalog::Clock::now();
            // A placeholder only: each path below assigns it, returns or throws before it is read.
            Outcome outcome = ApiResponse::empty(500);
            if (!mayBlock) {
                const std::shared_ptr<const Catalog> catalog = m_catalog.loaded();
                if (!catalog)
                    return std::monostate();
                // A miss is not final on this path, since the name may exist in a newer catalog
                // and loading one would wait. It is therefore handed to a worker just like a
                // statement that needs one.
                try {
                    outcome = route(*catalog, request, caller, subPath, prefs, false);
                } catch (const CatalogMiss &) {
                    return std::monostate();
                } catch (const NeedsWorker &) {
                    return std::monostate();
                }
            } else {
                try {
                    // The catalog pointer lives until route returns, so an outcome must not keep
                    // references into the catalog. A second miss is thrown from inside the handler
                    // and not retried; it leaves plan with the error it carries.
                    outcome = route(*m_catalog.current(), request, caller, subPath, prefs, true);
                } catch (const CatalogMiss &) {
                    // The name may be newer than the cached catalog: look once more before answering.
                    outcome = route(*m_catalog.refresh(since), request, caller, subPath, prefs, true);
                }
            }
            if (auto *answer = std::get_if<ApiResponse>(&outcome))
                return std::move(*answer);
            // The endpoint supplies the SQL and the conversion of its result. The lines below add
            // the error handling that depends on the caller's role.
            CallerStatement statement = std::get<CallerStatement>(std::move(outcome));
            statement.failure = failure;
            // What the result becomes may still refuse it (one object asked for, several rows).
            statement.answer = [answer = std::move(statement.answer), failure](const PgResult &result) {
                // This runs once the result is there, outside the reach of plan's own catch
                // blocks, so exceptions must become responses here. That includes the HttpError
                // thrown by raise.
                try {
                    return answer(result);
                } catch (const QueryError &error) {
                    return errorResponse(400, QStringLiteral("PGRST100"), error.message(), error.details());
                } catch (const PgError &error) {
                    return failure(error);
                } catch (const HttpError &error) {
                    return error.response();
                }
            };
            return statement;
        } catch (const QueryError &error) {
            return errorResponse(400, QStringLiteral("PGRST100"), error.message(), error.details());
        } catch (const PgError &error) {
            return failure(error);
        }
    }

    static ApiResponse tooLarge()
    {
        return ApiResponse::json(413, QJsonObject{{QStringLiteral("message"), QStringLiteral("Payload too large")},
                                                  {QStringLiteral("hint"), QStringLiteral("The request body is limited to 1 MiB.")}});
    }

    // GET and HEAD name their schema in Accept-Profile, other methods in Content-Profile. A
    // missing or blank header means public.
    static void checkProfile(const ApiRequest &request)
    {
        const bool read = request.method == "GET" || request.method == "HEAD";
        const QByteArray profile = request.header(read ? "accept-profile" : "content-profile").trimmed();
        if (!profile.isEmpty() && profile != "public") {
            raise(406, QStringLiteral("PGRST106"), QStringLiteral("The schema must be one of the following: public"),
                  QString(), QStringLiteral("Only the following schemas are exposed: public"));
        }
    }

    Outcome route(const Catalog &catalog, const ApiRequest &request, const Caller &caller, const QString &subPath,
                  const RequestPreferences &prefs, bool mayBlock)
    {
        const QStringList parts = subPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() == 2 && parts.first() == QLatin1String("rpc"))
            return RpcEndpoint::serve(m_context, catalog, request, caller, parts.at(1), prefs, mayBlock);
        if (parts.size() == 1)
            return TableEndpoint::serve(m_context, catalog, request, caller, parts.first(), prefs, mayBlock);
        return errorResponse(404, QStringLiteral("PGRST125"), QStringLiteral("Invalid path specified in request URL"));
    }

    // Kept by reference, so the context has to outlive the service.
    ServerContext &m_context;
    SchemaCatalog m_catalog;
};

} // namespace

std::unique_ptr<Service> makeRestService(ServerContext &context)
{
    return std::make_unique<RestService>(context);
}

} // namespace kestrel::backend
