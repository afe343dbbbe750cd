/*
 * Gives backend tests ready-made calls to the auth endpoints. Each wrapper picks a method, path
 * and JSON body and hands them to call, which adds the backend URL and the common headers from
 * StackEnv. The raw reply goes back to the test, so refusals can be checked by status; newSession
 * alone turns a failed sign-up into an empty object.
 */
#include "tests/backend/auth/auth_test_client.h"

#include "tests/backend/support/stack_env.h"

#include <QJsonDocument>
#include <QUuid>

namespace kestrel::test {

// The random UUID keeps an address from meeting an account left by another test or an earlier run.
QString AuthTestClient::uniqueEmail(const QString &tag)
{
    return QStringLiteral("%1-%2@example.test").arg(tag, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

HttpReply AuthTestClient::call(const QByteArray &method, const QString &path, const QByteArray &body, const QByteArray &bearer,
                               bool apiVersion)
{
    const StackEnv &env = StackEnv::get();
    // An empty bearer is replaced by the anon key, so a request without an Authorization header
    // has to go through httpRequest directly.
    QList<QPair<QByteArray, QByteArray>> headers{{"apikey", env.anonKey},
                                                 {"Authorization", "Bearer " + (bearer.isEmpty() ? env.anonKey : bearer)},
                                                 {"Content-Type", "application/json;charset=UTF-8"}};
    if (apiVersion)
        headers.append(qMakePair(QByteArray("X-Supabase-Api-Version"), QByteArray("2024-01-01")));
    return httpRequest(method, env.backendUrl + path, headers, body);
}

static QByteArray credentials(const QString &email, const QString &password)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
        .toJson(QJsonDocument::Compact);
}

HttpReply AuthTestClient::signUp(const QString &email, const QString &password)
{
    return call("POST", QStringLiteral("/auth/v1/signup"), credentials(email, password));
}

HttpReply AuthTestClient::signIn(const QString &email, const QString &password)
{
    return call("POST", QStringLiteral("/auth/v1/token?grant_type=password"), credentials(email, password));
}

HttpReply AuthTestClient::refresh(const QString &refreshToken)
{
    return call("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), refreshToken}}).toJson(QJsonDocument::Compact));
}

HttpReply AuthTestClient::user(const QByteArray &accessToken)
{
    return call("GET", QStringLiteral("/auth/v1/user"), {}, accessToken);
}

QJsonObject AuthTestClient::newSession(const QString &email, const QString &password)
{
    const HttpReply reply = signUp(email, password);
    // Callers test isEmpty() to notice a failed sign-up before they use the session.
    if (reply.status != 200)
        return {};
    return reply.json().object();
}

} // namespace kestrel::test
