#pragma once

#include "tests/backend/support/http_client.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace kestrel::test {

// Calls of the stack's /auth/v1 and /functions/v1 as the official client makes them.
struct AuthTestClient {
    static QString uniqueEmail(const QString &tag);

    // method, path under the backend URL, JSON body; the bearer defaults to the anon key.
    // With apiVersion the 2024-01-01 header is sent.
    static HttpReply call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                          const QByteArray &bearer = {}, bool apiVersion = true);
    static HttpReply signUp(const QString &email, const QString &password);
    static HttpReply signIn(const QString &email, const QString &password);
    static HttpReply refresh(const QString &refreshToken);
    static HttpReply user(const QByteArray &accessToken);

    // A fresh, signed-in account: its session object (access_token, refresh_token, user).
    static QJsonObject newSession(const QString &email, const QString &password);
};

} // namespace kestrel::test
