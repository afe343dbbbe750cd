#include "backend/server/db/caller_transaction.h"

#include "backend/server/db/pg_error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::backend {

namespace {

QByteArray headersJson(const ApiRequest &request)
{
    QJsonObject headers;
    for (const auto &[name, value] : request.headers) {
        // Credentials stay out of what SQL can read back.
        if (name == "authorization" || name == "apikey" || name == "cookie")
            continue;
        headers.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    }
    return QJsonDocument(headers).toJson(QJsonDocument::Compact);
}

} // namespace

void runAsCaller(PgPool &pool, const Caller &caller, const ApiRequest &request, bool readOnly,
                 const std::function<void(PgConnection &)> &work)
{
    if (!isRequestRole(caller.role))
        throw PgError(QStringLiteral("42501"), QStringLiteral("permission denied to set role \"%1\"").arg(caller.role));

    PooledConnection connection = pool.acquire();
    const QByteArray claims = QJsonDocument(caller.claims).toJson(QJsonDocument::Compact);
    try {
        // BEGIN and the caller's settings travel together: one round trip, not two.
        connection->execPipelined(
            {{readOnly ? "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY" : "BEGIN", {}},
             {"SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true),"
              " set_config('request.jwt.claim.role', $1, true), set_config('request.jwt.claim.sub', $3, true),"
              " set_config('request.jwt.claim.email', $4, true), set_config('request.method', $5, true),"
              " set_config('request.path', $6, true), set_config('request.headers', $7, true)",
              {caller.role.toUtf8(), claims, caller.userId().toUtf8(), caller.email().toUtf8(), request.method,
               request.path.toUtf8(), headersJson(request)}}});
        work(*connection);
        if (readOnly)
            connection->commitInBackground();
        else
            connection->exec("COMMIT");
    } catch (...) {
        if (connection->isHealthy()) {
            try {
                connection->exec("ROLLBACK");
            } catch (const PgError &) {
                // The pool drops a connection that is not idle.
            }
        }
        throw;
    }
}

} // namespace kestrel::backend
