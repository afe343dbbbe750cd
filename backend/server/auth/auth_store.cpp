/*
 * Runs the SQL functions of the auth schema and turns their JSON answers into users and session
 * grants. Each public method hands its queries as a lambda to run, which puts them in one
 * transaction under the auth role and turns refusals into HTTP errors. Sign-up with autoconfirm
 * and password sign-in go on to openSession inside that same transaction, and methods acting for a
 * signed-in user first pass checkedSessionUser. A store holds references to the context and the
 * request, so it must not outlive either.
 */
#include "backend/server/auth/auth_store.h"

#include "backend/server/auth/auth_error.h"
#include "backend/server/db/pg_error.h"
#include "backend/server/db/pg_pool.h"
#include "backend/server/db/transaction.h"

#include <QJsonDocument>

namespace kestrel::backend::auth {

namespace {

QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Only nullopt becomes SQL NULL here; an empty string stays a value. nullWhenEmpty below sends
// NULL for both, for parameters where empty text means "not known".
PgParam optionalText(const std::optional<QString> &value)
{
    return value ? PgParam(value->toUtf8()) : std::nullopt;
}

PgParam nullWhenEmpty(const QString &value)
{
    return value.isEmpty() ? std::nullopt : PgParam(value.toUtf8());
}

// Expects one row whose first column is JSON. No row, several rows or NULL give an empty object,
// so callers see missing keys and not an error.
QJsonObject jsonAnswer(PgConnection &connection, const QByteArray &sql, const std::vector<PgParam> &params)
{
    const PgResult result = connection.exec(sql, params);
    if (result.rows() != 1 || result.isNull(0, 0))
        return {};
    return QJsonDocument::fromJson(result.value(0, 0)).object();
}

// A refusal raised by the auth functions: SQLSTATE KA<status>, the error code as message, the
// message text as detail, further body keys as a JSON hint.
bool isAuthRefusal(const PgError &error)
{
    const QString &state = error.sqlstate();
    // The status is what follows KA: KA422 gives 422 and counts as a refusal. toInt() gives 0 when
    // the rest is not a number, so a code such as KAxyz falls below 400 and is treated as an
    // ordinary database error.
    return state.size() == 5 && state.startsWith(QLatin1String("KA")) && state.mid(2).toInt() >= 400;
}

} // namespace

AuthStore::AuthStore(const ServerContext &context, const ApiRequest &request)
    : m_context(context)
    , m_request(request)
{
}

void AuthStore::run(const std::function<void(PgConnection &)> &work) const
{
    PooledConnection connection = m_context.pool->acquire();
    try {
        inTransaction(*connection, false, [&] {
            // SET LOCAL ends with the transaction, so the role does not stay on the connection
            // when it goes back to the pool.
            connection->exec("SET LOCAL ROLE supabase_auth_admin");
            work(*connection);
        });
    } catch (const PgError &error) {
        if (!isAuthRefusal(error))
            throw;
        // A hint that is empty or not JSON parses to a document whose object() is empty, so it
        // simply adds no keys.
        const QJsonObject extra = QJsonDocument::fromJson(error.hint().toUtf8()).object();
        fail(m_request, error.sqlstate().mid(2).toInt(), error.message(), error.detail(), extra);
    }
}

// Must be called inside run, on the caller's connection, so that the session is created in the
// same transaction as the sign-in it belongs to.
SessionGrant AuthStore::openSession(PgConnection &connection, const QString &userId) const
{
    const QString ip = m_request.peer.isNull() ? QString() : m_request.peer.toString();
    const QJsonObject answer = jsonAnswer(connection, "SELECT auth.create_session($1::uuid, $2, $3::inet)",
                                          {userId.toUtf8(), nullWhenEmpty(QString::fromUtf8(m_request.header("user-agent"))),
                                           nullWhenEmpty(ip)});
    SessionGrant grant;
    grant.user = answer.value(QStringLiteral("user")).toObject();
    grant.sessionId = answer.value(QStringLiteral("session_id")).toString();
    grant.refreshToken = answer.value(QStringLiteral("refresh_token")).toString();
    // A new session starts now; refresh asks the database for the start time instead.
    grant.signedInAt = m_context.nowSeconds();
    return grant;
}

AuthStore::SignUp AuthStore::signUp(const QString &email, const QString &password, const QJsonObject &metadata,
                                    bool autoconfirm, const QString &redirectTo) const
{
    SignUp out;
    run([&](PgConnection &connection) {
        out.user = jsonAnswer(connection, "SELECT auth.sign_up($1, $2, $3::boolean, $4::jsonb, $5)",
                              {email.toUtf8(), password.toUtf8(), QByteArray(autoconfirm ? "true" : "false"),
                               jsonText(metadata), nullWhenEmpty(redirectTo)});
        // Needs the id from the answer above, so it has to come second. Without autoconfirm the
        // grant stays empty and no session exists yet.
        if (autoconfirm)
            out.grant = openSession(connection, out.user.value(QStringLiteral("id")).toString());
    });
    return out;
}

SessionGrant AuthStore::signInWithPassword(const QString &email, const QString &password) const
{
    SessionGrant grant;
    run([&](PgConnection &connection) {
        const QJsonObject user = jsonAnswer(connection, "SELECT auth.sign_in_password($1, $2)", {email.toUtf8(), password.toUtf8()});
        grant = openSession(connection, user.value(QStringLiteral("id")).toString());
    });
    return grant;
}

SessionGrant AuthStore::refresh(const QString &refreshToken) const
{
    // Declared outside the lambda because the answer is read again once the transaction has been
    // committed.
    QJsonObject answer;
    qint64 startedAt = 0;
    run([&](PgConnection &connection) {
        answer = jsonAnswer(connection, "SELECT auth.refresh_session($1, make_interval(secs => $2::bigint))",
                            {refreshToken.toUtf8(), QByteArray::number(m_context.options.refreshTokenReuseSeconds)});
        if (answer.contains(QStringLiteral("error_code")))
            return; // the spent token's session is ended, and that must be committed
        const PgResult started = connection.exec("SELECT auth.session_started_at($1::uuid)",
                                                 {answer.value(QStringLiteral("session_id")).toString().toUtf8()});
        startedAt = started.rows() == 1 && !started.isNull(0, 0) ? started.value(0, 0).toLongLong() : 0;
    });
    // A spent token comes back as a normal answer with an error_code. It may be turned into an
    // exception only here, after run has committed: thrown inside the lambda, it would undo the
    // ending of the session. An answer without a numeric status gives 400.
    if (answer.contains(QStringLiteral("error_code"))) {
        fail(m_request, answer.value(QStringLiteral("status")).toInt(400), answer.value(QStringLiteral("error_code")).toString(),
             answer.value(QStringLiteral("message")).toString());
    }
    SessionGrant grant;
    grant.user = answer.value(QStringLiteral("user")).toObject();
    grant.sessionId = answer.value(QStringLiteral("session_id")).toString();
    grant.refreshToken = answer.value(QStringLiteral("refresh_token")).toString();
    // Keeps the time of the sign-in across refreshes. A session started at 1000 and refreshed at
    // 5000 still has 1000 here; an unknown start, held as 0, falls back to now.
    grant.signedInAt = startedAt > 0 ? startedAt : m_context.nowSeconds();
    return grant;
}

// When no user comes back, the id reads as empty text and differs from userId, so that case gets
// the same refusal as a session of another user.
QJsonObject AuthStore::checkedSessionUser(PgConnection &connection, const QString &userId, const QString &sessionId) const
{
    const QJsonObject user = jsonAnswer(connection, "SELECT auth.get_session_user($1::uuid)", {sessionId.toUtf8()});
    // A session belongs to one user; a token naming another is not that session's.
    if (user.value(QStringLiteral("id")).toString() != userId)
        fail(m_request, 403, QStringLiteral("session_not_found"), QStringLiteral("Session from session_id claim in JWT does not exist"));
    return user;
}

QJsonObject AuthStore::sessionUser(const QString &userId, const QString &sessionId) const
{
    QJsonObject user;
    run([&](PgConnection &connection) { user = checkedSessionUser(connection, userId, sessionId); });
    return user;
}

QJsonObject AuthStore::updateUser(const QString &userId, const QString &sessionId, const std::optional<QString> &password,
                                  const std::optional<QString> &email, const std::optional<QJsonObject> &metadata,
                                  bool autoconfirm) const
{
    QJsonObject user;
    run([&](PgConnection &connection) {
        // Throws before anything is changed if the session does not fit the user. Each later step
        // replaces user with its own answer, so the last one that ran is returned; update_user
        // runs after the email change, in the same transaction.
        user = checkedSessionUser(connection, userId, sessionId);
        if (email) {
            user = jsonAnswer(connection, "SELECT auth.change_email($1::uuid, $2, $3::boolean)",
                              {userId.toUtf8(), email->toUtf8(), QByteArray(autoconfirm ? "true" : "false")});
        }
        if (password || metadata) {
            user = jsonAnswer(connection, "SELECT auth.update_user($1::uuid, $2, $3::jsonb, $4::uuid)",
                              {userId.toUtf8(), optionalText(password),
                               metadata ? PgParam(jsonText(*metadata)) : std::nullopt, sessionId.toUtf8()});
        }
    });
    return user;
}

void AuthStore::logout(const QString &userId, const QString &sessionId, const QString &scope) const
{
    run([&](PgConnection &connection) {
        // Called for its check alone; the user it returns is not needed.
        checkedSessionUser(connection, userId, sessionId);
        connection.exec("SELECT auth.logout($1::uuid, $2)", {sessionId.toUtf8(), scope.toUtf8()});
    });
}

void AuthStore::recover(const QString &email, const QString &redirectTo) const
{
    run([&](PgConnection &connection) {
        connection.exec("SELECT auth.recover($1, $2)", {email.toUtf8(), nullWhenEmpty(redirectTo)});
    });
}

// Takes no session and checks none, unlike updateUser, so the caller must already have settled
// that the change is allowed.
QJsonObject AuthStore::setPasswordForEmail(const QString &email, const QString &password) const
{
    QJsonObject user;
    run([&](PgConnection &connection) {
        user = jsonAnswer(connection, "SELECT auth.admin_set_password($1, $2)", {email.toUtf8(), password.toUtf8()});
    });
    return user;
}

} // namespace kestrel::backend::auth
