// How the auth client reads the auth service's answers: both error shapes, session answers, and
// when a session is due for renewal.
#include "platform/supabase/auth_errors.h"
#include "platform/supabase/auth_refresh_policy.h"
#include "platform/supabase/auth_session.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace kestrel::supabase;
using namespace std::chrono_literals;

// Leaving out `headers` gives an answer without the API version header, which is what makes the
// error cases below read as the older shape.
HttpAnswer answer(int status, const QByteArray &body, HeaderList headers = {})
{
    HttpAnswer a;
    a.status = status;
    a.body = body;
    a.headers = std::move(headers);
    return a;
}

// Each row feeds one raw answer to throwAuthError and compares the exception's parts. An answer
// that names no code must give an empty one, and a body that is not JSON becomes the message
// itself, as with the 502 page.
TEST(AuthWire, ErrorAnswersOfEveryShapeGiveMessageStatusAndCode)
{
    const HeaderList versioned{{QByteArray("X-Supabase-Api-Version"), QByteArray("2024-01-01")}};
    struct Case {
        const char *name;
        HttpAnswer answer;
        QString message;
        QString code;
        // Whether the exception is the session-missing kind, told below from the type name that
        // starts its toString() text.
        bool sessionMissing;
    };
    const Case cases[] = {
        {"2024-01-01 shape", answer(400, R"({"code":"invalid_credentials","message":"Invalid login credentials"})", versioned),
         QStringLiteral("Invalid login credentials"), QStringLiteral("invalid_credentials"), false},
        {"legacy shape", answer(400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})"),
         QStringLiteral("Invalid login credentials"), QStringLiteral("invalid_credentials"), false},
        // `code` is only the error code when the answer says it speaks the 2024-01-01 version.
        {"code without the version header",
         answer(422, R"({"code":"weak_password","error_code":"weak_password_legacy","message":"Too short"})"),
         QStringLiteral("Too short"), QStringLiteral("weak_password_legacy"), false},
        {"OAuth shape", answer(400, R"({"error":"invalid_grant","error_description":"Refresh token revoked"})"),
         QStringLiteral("Refresh token revoked"), QString(), false},
        {"session gone", answer(403, R"({"code":"session_not_found","message":"Session not found"})", versioned),
         QStringLiteral("Session not found"), QStringLiteral("session_not_found"), true},
        {"gateway page", answer(502, "Bad Gateway"), QStringLiteral("Bad Gateway"), QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            throwAuthError(c.answer);
        } catch (const AuthException &error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.status(), c.answer.status);
            EXPECT_EQ(error.toString().startsWith(QStringLiteral("AuthSessionMissingException(")), c.sessionMissing)
                << qPrintable(error.toString());
        }
    }
}

TEST(AuthWire, OnlyServerTroubleIsRetried)
{
    // Retrying does not cover the whole 5xx range: 520 and 530 are retried, while 505 belongs to
    // the refused list below.
    for (int status : {429, 500, 502, 503, 504, 520, 530})
        EXPECT_TRUE(isRetryableAuthStatus(status)) << status;
    for (int status : {400, 401, 403, 404, 422, 505})
        EXPECT_FALSE(isRetryableAuthStatus(status)) << status;
}

// The second argument of fromJson is the current time in seconds, used only when the answer brings
// no expiry. The round trip passes 0 there, so a saved expiry that was recomputed would come out
// as 3600 instead of 4600.
TEST(AuthWire, ATokenAnswerIsASessionOnlyWithBothTokensALifetimeAndAUser)
{
    const QByteArray complete =
        R"({"access_token":"a.b.c","token_type":"bearer","expires_in":3600,"refresh_token":"r","user":{"id":"u1","email":"a@b.c"}})";
    const std::optional<Session> session = Session::fromJson(QJsonDocument::fromJson(complete).object(), 1000);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->expiresAt, 1000 + 3600); // computed when the answer has no expires_at
    EXPECT_EQ(session->user.email, QStringLiteral("a@b.c"));
    // The persisted form reads back as the same session.
    EXPECT_EQ(Session::fromJson(session->toJson(), 0)->toJson(), session->toJson());

    // Parses the complete answer afresh in each pass, so exactly one field is missing at a time
    // and a refusal can be put down to that field.
    for (const char *missing : {"access_token", "refresh_token", "expires_in", "user"}) {
        QJsonObject json = QJsonDocument::fromJson(complete).object();
        json.remove(QLatin1StringView(missing));
        EXPECT_FALSE(Session::fromJson(json, 1000)) << missing;
    }
}

// The lead is 90 seconds for the hour-long token, due at 9910: from 6400 that leaves 3510 seconds,
// and at 9950 it is already past, giving zero rather than a negative delay. For the 5-second token
// the lead is half the lifetime, 2.5 seconds, so it is due at 9997.5.
TEST(AuthWire, RenewalIsDueNinetySecondsAheadOrHalfwayForShortTokens)
{
    Session hour;
    hour.expiresIn = 3600;
    hour.expiresAt = 10000;
    EXPECT_EQ(auth_refresh::delayUntilDue(hour, 6400s), 3510s);
    EXPECT_EQ(auth_refresh::delayUntilDue(hour, 9950s), 0ms);

    Session shortLived;
    shortLived.expiresIn = 5;
    shortLived.expiresAt = 10000;
    // The expected 2500 ms would be lost if half of 5 seconds were cut to whole seconds.
    EXPECT_EQ(auth_refresh::delayUntilDue(shortLived, 9995s), 2500ms);
    EXPECT_EQ(auth_refresh::delayUntilDue(shortLived, 10010s), 0ms);
}

} // namespace
