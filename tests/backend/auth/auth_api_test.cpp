// /auth/v1 against the running stack: refusals in both error shapes, token rotation, session end,
// password change and the recovery outbox.
#include "tests/backend/auth/auth_test_client.h"

#include "backend/server/core/jwt.h"
#include "backend/server/db/pg_error.h"
#include "backend/server/db/pg_pool.h"
#include "tests/backend/support/stack_env.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <QThread>

#include <array>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <functional>

namespace kestrel::test {
namespace {

// Exercises the auth endpoints over HTTP and checks status codes, error bodies and the state of
// sessions afterwards. The refusal table runs each row in both error shapes against one shared
// account, while the session tests sign up accounts of their own so that ending a session disturbs
// nobody else. Tokens are taken from the JSON answers by small helpers, and forged ones are built
// from a genuine token by changing one aspect. Where an answer deliberately reveals nothing, the
// test looks into the database instead.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
// Used for nearly all accounts here. The SamePassword row depends on the shared account having
// exactly this password.
const QString kPassword = QStringLiteral("first-secret");

// Decodes the middle part of header.payload.signature without checking the signature. Anything but
// three parts, or a payload that is not a JSON object, gives an empty object, so comparisons fail
// instead of crashing.
QJsonObject tokenClaims(const QByteArray &token)
{
    const QList<QByteArray> parts = token.split('.');
    return parts.size() == 3 ? QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object()
                             : QJsonObject{};
}

// A session without the key gives an empty array, which is what a failed sign-in leads to.
QByteArray accessToken(const QJsonObject &session)
{
    return session.value(QStringLiteral("access_token")).toString().toUtf8();
}

// Stays a QString because it travels in a JSON body, while the access token goes out as header
// bytes.
QString refreshToken(const QJsonObject &session)
{
    return session.value(QStringLiteral("refresh_token")).toString();
}

// One account shared by the refusal table; each row builds its own request from it.
struct Account {
    QString email;
    // The parsed sign-up answer with both tokens; the refusal test asserts that it holds a refresh
    // token before using it.
    QJsonObject session;
};

// Signs up on first use and then returns the same account, so no request is sent while the table
// is being built. Rows must leave this account alone: a row that logged it out or changed its
// password would break the rows that run later.
const Account &sharedAccount()
{
    static const Account account = [] {
        Account a;
        a.email = AuthTestClient::uniqueEmail(QStringLiteral("refusals"));
        a.session = AuthTestClient::newSession(a.email, kPassword);
        return a;
    }();
    return account;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// One refused request with the expected answer. The same status and code apply to both error
// shapes, only their place in the body differs.
struct Refusal {
    const char *name;
    // Called when the test runs, not when the table is built. The flag chooses whether the request
    // asks for the dated API version.
    std::function<HttpReply(bool apiVersion)> send;
    int status;
    const char *errorCode;
};

// Starts from genuine claims and signs the result with the stack's own secret. The signature is
// therefore valid, and a refusal must be due to the changed claim.
QByteArray withClaims(const std::function<void(QJsonObject &)> &change)
{
    QJsonObject claims = tokenClaims(accessToken(sharedAccount().session));
    change(claims);
    return backend::jwt::sign(claims, StackEnv::get().jwtSecret);
}

// WrongPassword and UnknownUser expect the same answer, so a caller cannot learn whether an
// address has an account. DuplicateSignUp sends the known address in capitals behind two spaces
// and must still hit the existing account, which shows that addresses are normalised before the
// comparison.
const Refusal kRefusals[] = {
    {"WrongPassword",
     [](bool v) { return AuthTestClient::call("POST", "/auth/v1/token?grant_type=password",
                                              json({{"email", sharedAccount().email}, {"password", "not-the-password"}}), {}, v); },
     400, "invalid_credentials"},
    {"UnknownUser",
     [](bool v) { return AuthTestClient::call("POST", "/auth/v1/token?grant_type=password",
                                              json({{"email", AuthTestClient::uniqueEmail("nobody")}, {"password", kPassword}}), {}, v); },
     400, "invalid_credentials"},
    {"WeakPassword",
     [](bool v) { return AuthTestClient::call("POST", "/auth/v1/signup",
                                              json({{"email", AuthTestClient::uniqueEmail("weak")}, {"password", "12345"}}), {}, v); },
     422, "weak_password"},
    {"DuplicateSignUp",
     [](bool v) { return AuthTestClient::call("POST", "/auth/v1/signup",
                                              json({{"email", "  " + sharedAccount().email.toUpper()}, {"password", kPassword}}), {}, v); },
     422, "user_already_exists"},
    {"UnknownRefreshToken",
     [](bool v) { return AuthTestClient::call("POST", "/auth/v1/token?grant_type=refresh_token",
                                              json({{"refresh_token", "never-issued"}}), {}, v); },
     400, "refresh_token_not_found"},
    {"UnsupportedGrant",
     [](bool v) { return AuthTestClient::call("POST", "/auth/v1/token?grant_type=magic", "{}", {}, v); }, 400, "invalid_credentials"},
    {"MalformedBody",
     [](bool v) { return AuthTestClient::call("POST", "/auth/v1/signup", "{\"email\":", {}, v); }, 400, "bad_json"},
    {"SamePassword",
     [](bool v) { return AuthTestClient::call("PUT", "/auth/v1/user", json({{"password", kPassword}}),
                                              accessToken(sharedAccount().session), v); },
     422, "same_password"},
    {"UserWithoutBearer",
     [](bool v) {
         // Builds the request by hand so that the list holds the project key and, on demand, the
         // version, but no Authorization header.
         const StackEnv &env = StackEnv::get();
         QList<QPair<QByteArray, QByteArray>> headers{{"apikey", env.anonKey}};
         if (v)
             headers.append(qMakePair(QByteArray("X-Supabase-Api-Version"), QByteArray("2024-01-01")));
         return httpRequest("GET", env.backendUrl + "/auth/v1/user", headers);
     },
     401, "no_authorization"},
    {"UserWithAnonKey", [](bool v) { return AuthTestClient::call("GET", "/auth/v1/user", {}, {}, v); }, 403, "bad_jwt"},
    {"UserWithTamperedToken",
     [](bool v) {
         // Keeps the original header and signature and replaces the payload, so the signature no
         // longer belongs to the claims.
         QList<QByteArray> parts = accessToken(sharedAccount().session).split('.');
         QJsonObject claims = tokenClaims(accessToken(sharedAccount().session));
         claims.insert("email", "someone-else@example.test");
         // Encoded as a JWT requires, URL-safe and without padding, so the token stays well formed
         // and is refused for its signature, not its format.
         parts[1] = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
         return AuthTestClient::call("GET", "/auth/v1/user", {}, parts.join('.'), v);
     },
     403, "bad_jwt"},
    {"UserWithExpiredToken",
     [](bool v) {
         // The token ended ten minutes ago. Its issue time is moved back a further 3600 seconds,
         // which keeps the usual lifetime and leaves the expiry as the reason for the refusal.
         const qint64 past = QDateTime::currentSecsSinceEpoch() - 600;
         return AuthTestClient::call("GET", "/auth/v1/user", {},
                                     withClaims([past](QJsonObject &c) { c["iat"] = past - 3600; c["exp"] = past; }), v);
     },
     403, "bad_jwt"},
    {"UserWithUnsignedToken",
     [](bool v) {
         const QList<QByteArray> parts = accessToken(sharedAccount().session).split('.');
         // The header claims that no signature is needed; the server must not take the token's
         // word for it.
         const QByteArray header = QByteArray(R"({"alg":"none","typ":"JWT"})").toBase64(kBase64Url);
         // The trailing dot leaves an empty signature, so the token still has three parts.
         return AuthTestClient::call("GET", "/auth/v1/user", {}, header + '.' + parts[1] + '.', v);
     },
     403, "bad_jwt"},
    {"UserOfUnknownSession",
     [](bool v) {
         // Signature and times are valid here, so the code is session_not_found and not bad_jwt:
         // the server also has to look the session up.
         return AuthTestClient::call("GET", "/auth/v1/user", {},
                                     withClaims([](QJsonObject &c) { c["session_id"] = "00000000-0000-4000-8000-000000000000"; }), v);
     },
     403, "session_not_found"},
};

// Pairs a table row with the flag for the error shape; no set-up of its own is needed, as
// sharedAccount() is created on demand.
class AuthRefusals : public ::testing::TestWithParam<std::tuple<Refusal, bool>> {};

TEST_P(AuthRefusals, AnswerInTheRequestedShape)
{
    // Comes first because a failed sign-up would otherwise surface as a series of misleading row
    // failures.
    ASSERT_FALSE(refreshToken(sharedAccount().session).isEmpty()) << "the shared account could not sign up";
    const auto &[refusal, apiVersion] = GetParam();
    const HttpReply reply = refusal.send(apiVersion);
    const QJsonObject body = reply.json().object();
    EXPECT_EQ(reply.status, refusal.status) << reply.body.constData();
    EXPECT_EQ(reply.header("x-sb-error-code"), QByteArray(refusal.errorCode));
    // In the dated shape "code" is the text, for example "weak_password", beside "message". In the
    // older shape "code" is the number 422, the text moves to "error_code" and the message to
    // "msg".
    if (apiVersion) {
        EXPECT_EQ(reply.header("X-Supabase-Api-Version"), "2024-01-01");
        EXPECT_EQ(body.value("code").toString(), QString::fromLatin1(refusal.errorCode));
        EXPECT_FALSE(body.value("message").toString().isEmpty());
    } else {
        // The version header is an answer to the request's own; a client that did not ask must not
        // receive it.
        EXPECT_TRUE(reply.header("X-Supabase-Api-Version").isEmpty());
        EXPECT_EQ(body.value("code").toInt(), refusal.status);
        EXPECT_EQ(body.value("error_code").toString(), QString::fromLatin1(refusal.errorCode));
        EXPECT_FALSE(body.value("msg").toString().isEmpty());
    }
    // Both shapes carry this extra object. The row's password "12345" is refused for its length,
    // which is the single reason listed.
    if (QByteArray(refusal.errorCode) == "weak_password") {
        EXPECT_EQ(body.value("weak_password").toObject().value("reasons").toArray(), QJsonArray{"length"});
    }
}

// Combines the 14 rows with both flag values, giving 28 tests.
INSTANTIATE_TEST_SUITE_P(Table, AuthRefusals, ::testing::Combine(::testing::ValuesIn(kRefusals), ::testing::Bool()),
                         [](const auto &testCase) {
                             // Yields names such as WrongPassword_Legacy and WrongPassword_2024.
                             // GoogleTest needs them unique and made of letters, digits and
                             // underscores, so a row's name may not contain spaces.
                             return std::string(std::get<0>(testCase.param).name) + (std::get<1>(testCase.param) ? "_2024" : "_Legacy");
                         });

TEST(AuthGateway, RefusesAMissingOrForeignProjectKey)
{
    const StackEnv &env = StackEnv::get();
    // The empty header list leaves out the project key, which has to be refused before the sign-up
    // body matters.
    const HttpReply missing = httpRequest("POST", env.backendUrl + "/auth/v1/signup", {}, "{}");
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.json().object().value("message").toString(), "No API key found in request");
    // Carries the expected role but is signed with another secret, so the signature alone makes it
    // foreign.
    const QByteArray foreignKey = backend::jwt::sign({{"role", "anon"}}, "another-project-secret-of-32-chars!!");
    const HttpReply foreign = httpRequest("POST", env.backendUrl + "/auth/v1/signup", {{"apikey", foreignKey}}, "{}");
    EXPECT_EQ(foreign.status, 401);
    EXPECT_EQ(foreign.json().object().value("message").toString(), "Invalid API key");
}

TEST(AuthSession, AccessTokenCarriesTheServiceClaims)
{
    const QString email = AuthTestClient::uniqueEmail(QStringLiteral("claims"));
    const QJsonObject session = AuthTestClient::newSession(email, kPassword);
    ASSERT_FALSE(session.isEmpty());
    EXPECT_EQ(session.value("token_type").toString(), "bearer");
    EXPECT_EQ(session.value("expires_in").toInt(), 3600);

    const QJsonObject claims = tokenClaims(accessToken(session));
    const QJsonObject user = session.value("user").toObject();
    // The subject of the token and the user in the answer must be the same account.
    EXPECT_EQ(claims.value("sub").toString(), user.value("id").toString());
    EXPECT_EQ(claims.value("email").toString(), email);
    EXPECT_EQ(claims.value("aud").toString(), "authenticated");
    EXPECT_EQ(claims.value("role").toString(), "authenticated");
    EXPECT_EQ(claims.value("aal").toString(), "aal1");
    // Checks one lifetime in three places: exp minus iat equals expires_in, and expires_at repeats
    // exp.
    EXPECT_EQ(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 3600);
    EXPECT_EQ(claims.value("exp").toInteger(), session.value("expires_at").toInteger());
    // Compares the ending only, as the part before it depends on where the stack runs.
    EXPECT_TRUE(claims.value("iss").toString().endsWith("/auth/v1"));
    EXPECT_FALSE(claims.value("session_id").toString().isEmpty());
    // Compared as a JSON value because toBool() would also give false for a missing claim, whereas
    // an undefined value is not equal to false.
    EXPECT_EQ(claims.value("is_anonymous"), QJsonValue(false));
    EXPECT_EQ(claims.value("amr").toArray().first().toObject().value("method").toString(), "password");
    EXPECT_EQ(claims.value("app_metadata").toObject().value("provider").toString(), "email");
    // These two claims only have to be present; their values are left open.
    EXPECT_TRUE(claims.contains("phone") && claims.contains("user_metadata"));

    // The signed-up user answers /user as the bare object, e-mail confirmed at once.
    const HttpReply me = AuthTestClient::user(accessToken(session));
    // Asserted so that the body is not examined when the request was refused.
    ASSERT_EQ(me.status, 200) << me.body.constData();
    EXPECT_EQ(me.json().object().value("id"), user.value("id"));
    EXPECT_FALSE(me.json().object().value("email_confirmed_at").toString().isEmpty());
}

// The shared test stack lets a spent refresh token work for 2 s (KESTREL_REFRESH_TOKEN_REUSE_INTERVAL).
constexpr int kReuseIntervalMs = 2000;

TEST(AuthSession, RefreshTokensRotateAndAReplayEndsTheSession)
{
    const QJsonObject first = AuthTestClient::newSession(AuthTestClient::uniqueEmail(QStringLiteral("rotate")), kPassword);
    ASSERT_FALSE(first.isEmpty());

    const HttpReply second = AuthTestClient::refresh(refreshToken(first));
    ASSERT_EQ(second.status, 200) << second.body.constData();
    const QJsonObject renewed = second.json().object();
    // The refresh token changes with each renewal while the session id stays, so the two lines
    // together tell a renewal from a new sign-in.
    EXPECT_NE(refreshToken(renewed), refreshToken(first));
    EXPECT_EQ(tokenClaims(accessToken(renewed)).value("session_id"), tokenClaims(accessToken(first)).value("session_id"));
    EXPECT_EQ(AuthTestClient::user(accessToken(renewed)).status, 200);

    // Waits 3 seconds for a 2 second window; the extra second keeps a slow answer from landing
    // inside it.
    QThread::msleep(kReuseIntervalMs + 1000);
    // Past the reuse window the spent token is refused (never a 5xx, which the client would retry) ...
    const HttpReply replay = AuthTestClient::refresh(refreshToken(first));
    EXPECT_EQ(replay.status, 400);
    EXPECT_EQ(replay.header("x-sb-error-code"), "refresh_token_already_used");
    // ... and whoever held it loses the session: the newest token and access token stop working too.
    EXPECT_EQ(AuthTestClient::refresh(refreshToken(renewed)).status, 400);
    // By its own expiry this access token would be valid for about an hour, so the refusal shows
    // that /user checks the session and not just the token.
    const HttpReply me = AuthTestClient::user(accessToken(renewed));
    EXPECT_EQ(me.status, 403);
    EXPECT_EQ(me.header("x-sb-error-code"), "session_not_found");
}

// Two windows refreshing at once, or a retry after an answer that never arrived, present the same
// token twice within the window: each gets a working session, and the owner stays signed in.
TEST(AuthSession, RefreshesWithinTheReuseWindowKeepTheSession)
{
    const QJsonObject first = AuthTestClient::newSession(AuthTestClient::uniqueEmail(QStringLiteral("reuse")), kPassword);
    ASSERT_FALSE(first.isEmpty());
    // The same spent-once token is presented by all the threads and by the retry below.
    const QString token = refreshToken(first);

    constexpr int kWindows = 4;
    // Each thread writes its own element, so no lock is needed, and the array is read after the
    // joins.
    std::array<HttpReply, kWindows> replies;
    std::vector<std::thread> windows;
    for (int i = 0; i < kWindows; ++i)
        windows.emplace_back([&, i] { replies[size_t(i)] = AuthTestClient::refresh(token); });
    // All threads must be joined before the replies are read. The retry that follows has to arrive
    // within 2 seconds of the token's first use, so nothing slow belongs in between.
    for (std::thread &window : windows)
        window.join();
    // The retry after a lost answer.
    const HttpReply retry = AuthTestClient::refresh(token);

    QStringList handedOut;
    for (const HttpReply &reply : replies) {
        // Stops at the first refusal with its body, since a missing token would distort the count
        // of distinct ones.
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        handedOut.append(refreshToken(reply.json().object()));
    }
    ASSERT_EQ(retry.status, 200) << retry.body.constData();
    handedOut.append(refreshToken(retry.json().object()));
    handedOut.removeDuplicates();
    // Four windows and one retry must give five different tokens; had two callers received the
    // same one, removeDuplicates() would have left fewer.
    EXPECT_EQ(handedOut.size(), kWindows + 1);
    const QJsonObject session = retry.json().object();
    // The new tokens belong to the original session; the server did not open a separate one for
    // the retry.
    EXPECT_EQ(tokenClaims(accessToken(session)).value("session_id"), tokenClaims(accessToken(first)).value("session_id"));
    // Every window's new token renews the session, also once the window has passed.
    QThread::msleep(kReuseIntervalMs + 1000);
    // Each of the five is spent here for the first time, so none counts as a replay although the
    // window is over. If one did, the session would end and the check below would fail.
    for (const QString &renewedToken : handedOut)
        EXPECT_EQ(AuthTestClient::refresh(renewedToken).status, 200);
    EXPECT_EQ(AuthTestClient::user(accessToken(session)).status, 200);
}

TEST(AuthSession, LogoutEndsTheChosenSessions)
{
    const QString email = AuthTestClient::uniqueEmail(QStringLiteral("logout"));
    // Three sessions of one account: the first from the sign-up, b and c from signing in again.
    // Each step below ends some and proves that the others remain.
    const QJsonObject a = AuthTestClient::newSession(email, kPassword);
    ASSERT_FALSE(a.isEmpty());
    const QJsonObject b = AuthTestClient::signIn(email, kPassword).json().object();
    const QJsonObject c = AuthTestClient::signIn(email, kPassword).json().object();

    // The local scope ends the session whose token is sent. Both tokens of a stop working, while b
    // stays signed in.
    EXPECT_EQ(AuthTestClient::call("POST", "/auth/v1/logout?scope=local", {}, accessToken(a)).status, 204);
    EXPECT_EQ(AuthTestClient::user(accessToken(a)).header("x-sb-error-code"), "session_not_found");
    EXPECT_EQ(AuthTestClient::refresh(refreshToken(a)).status, 400);
    EXPECT_EQ(AuthTestClient::user(accessToken(b)).status, 200);

    // The others scope is the reverse: c ends, and b, which made the call, survives.
    EXPECT_EQ(AuthTestClient::call("POST", "/auth/v1/logout?scope=others", {}, accessToken(b)).status, 204);
    EXPECT_EQ(AuthTestClient::user(accessToken(c)).status, 403);
    EXPECT_EQ(AuthTestClient::user(accessToken(b)).status, 200);

    // An unknown scope is refused without ending anything: b's token is still accepted by the next
    // call.
    EXPECT_EQ(AuthTestClient::call("POST", "/auth/v1/logout?scope=sideways", {}, accessToken(b)).status, 400);
    // Without a scope the caller's own session ends too. As a and c are already gone, this step
    // shows the effect on b alone.
    EXPECT_EQ(AuthTestClient::call("POST", "/auth/v1/logout", {}, accessToken(b)).status, 204);
    EXPECT_EQ(AuthTestClient::user(accessToken(b)).status, 403);
}

TEST(AuthSession, PasswordChangeTakesEffectAndEndsOtherSessions)
{
    const QString email = AuthTestClient::uniqueEmail(QStringLiteral("password"));
    const QJsonObject current = AuthTestClient::newSession(email, kPassword);
    ASSERT_FALSE(current.isEmpty());
    // A second session of the same account, there to show that the password change reaches it.
    const QJsonObject other = AuthTestClient::signIn(email, kPassword).json().object();

    // Refused for its length before anything changes; the same access token is used for the valid
    // change right after.
    const HttpReply weak = AuthTestClient::call("PUT", "/auth/v1/user", json({{"password", "short"}}), accessToken(current));
    EXPECT_EQ(weak.status, 422);
    // Password and profile data travel in one request, and the data comes back under
    // user_metadata.
    const HttpReply changed =
        AuthTestClient::call("PUT", "/auth/v1/user", json({{"password", "second-secret"}, {"data", QJsonObject{{"plan", "pro"}}}}),
                             accessToken(current));
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(changed.json().object().value("user_metadata").toObject().value("plan").toString(), "pro");

    EXPECT_EQ(AuthTestClient::signIn(email, kPassword).status, 400);
    EXPECT_EQ(AuthTestClient::signIn(email, "second-secret").status, 200);
    // The session that made the change goes on, while the other one has to sign in again with the
    // new password.
    EXPECT_EQ(AuthTestClient::user(accessToken(current)).status, 200);
    EXPECT_EQ(AuthTestClient::user(accessToken(other)).status, 403);
}

TEST(AuthRecovery, QueuesTheMailOnlyForAnAccount)
{
    const QString email = AuthTestClient::uniqueEmail(QStringLiteral("recover"));
    ASSERT_FALSE(AuthTestClient::newSession(email, kPassword).isEmpty());
    const QString stranger = AuthTestClient::uniqueEmail(QStringLiteral("stranger"));

    // Both addresses get 200 and an empty object, so the answer does not reveal which of them has
    // an account.
    for (const QString &address : {email, stranger}) {
        const HttpReply reply = AuthTestClient::call("POST", "/auth/v1/recover?redirect_to=https%3A%2F%2Fapp.example%2Freset",
                                                     json({{"email", address}}));
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        EXPECT_EQ(reply.json().object(), QJsonObject{});
    }

    // Reads the outbox directly, as the HTTP answers are alike and cannot show whether a mail was
    // queued.
    backend::PgPool pool(StackEnv::get().superuserConninfo(), 1);
    const auto connection = pool.connect();
    // The token itself is not fetched, merely whether it is longer than 20 characters; PostgreSQL
    // writes that boolean as "t".
    const backend::PgResult rows = connection->exec(
        "SELECT email, kind, redirect_to, length(token) > 20 FROM auth.mail_outbox WHERE email IN ($1, $2)",
        {email.toUtf8(), stranger.toUtf8()});
    // Two addresses were asked for and one row exists, the account's. Asserted before reading,
    // since row 0 has to exist.
    ASSERT_EQ(rows.rows(), 1);
    EXPECT_EQ(rows.text(0, 0), email);
    EXPECT_EQ(rows.text(0, 1), "recovery");
    // The address was sent percent-encoded in the query and must be stored decoded.
    EXPECT_EQ(rows.text(0, 2), "https://app.example/reset");
    EXPECT_EQ(rows.text(0, 3), "t");

    // A second request within the minute is limited alike: the answer does not tell the addresses apart.
    QList<QPair<int, QByteArray>> again;
    for (const QString &address : {email, stranger}) {
        const HttpReply reply = AuthTestClient::call("POST", "/auth/v1/recover", json({{"email", address}}));
        // Status and error code are kept as a pair, so comparing the two entries covers both at
        // once.
        again.append({reply.status, reply.header("x-sb-error-code")});
    }
    EXPECT_EQ(again.at(0), again.at(1));
    EXPECT_EQ(again.at(0).first, 429);
}

// A NUL ends a text in PostgreSQL, and bcrypt reads 72 bytes: either would let a password match on
// its start alone. Both are refused before any check runs.
TEST(AuthSignIn, PasswordsThatWouldBeCutAreRefused)
{
    // Exactly 72 ASCII characters, hence 72 bytes: the longest password that is still read whole.
    const QString longPassword(72, QLatin1Char('p'));
    const QString email = AuthTestClient::uniqueEmail(QStringLiteral("cut"));
    ASSERT_FALSE(AuthTestClient::newSession(email, longPassword).isEmpty());
    ASSERT_FALSE(AuthTestClient::newSession(AuthTestClient::uniqueEmail(QStringLiteral("nul")), kPassword).isEmpty());

    // Each row would match the real account if it were cut. With "x" the password has 73 bytes,
    // and with U+00E9, two bytes in UTF-8, it has 74 although it counts 73 characters. In the last
    // row the address would end at the NUL and equal the known one.
    const struct {
        const char *name;
        QString email;
        QString password;
    } cases[] = {
        {"73 bytes starting with the password", email, longPassword + QLatin1Char('x')},
        {"72 ASCII bytes and one of two bytes", email, longPassword + QChar(0xe9)},
        {"the password then a NUL", email, longPassword + QChar(0) + QStringLiteral("anything")},
        {"a NUL in the address", email + QChar(0) + QStringLiteral("x"), longPassword},
    };
    for (const auto &c : cases) {
        const HttpReply reply = AuthTestClient::signIn(c.email, c.password);
        EXPECT_EQ(reply.status, 400) << c.name << ": " << reply.body.constData();
        // The code matters: invalid_credentials would mean that the password had been compared,
        // while validation_failed means the input was turned away.
        EXPECT_EQ(reply.header("x-sb-error-code"), "validation_failed") << c.name;
        EXPECT_FALSE(reply.json().object().contains(QStringLiteral("access_token"))) << c.name;
    }
    // The full 72 bytes still sign in, so the limit includes that length.
    EXPECT_EQ(AuthTestClient::signIn(email, longPassword).status, 200);

    // Sign-up and password change refuse a NUL too, rather than storing a cut password.
    EXPECT_EQ(AuthTestClient::signUp(AuthTestClient::uniqueEmail(QStringLiteral("nul")), kPassword + QChar(0) + "x").status, 400);
    // A fresh session is needed for the password change, as the refused sign-ins gave none.
    const QJsonObject session = AuthTestClient::signIn(email, longPassword).json().object();
    EXPECT_EQ(AuthTestClient::call("PUT", "/auth/v1/user", json({{"password", QString(kPassword + QChar(0) + "x")}}), accessToken(session))
                  .status,
              400);
    // The old password still works, so the refused change stored nothing.
    EXPECT_EQ(AuthTestClient::signIn(email, longPassword).status, 200);
}

// The database layer's own guard, for any value a decoder missed: a parameter holding a NUL never
// reaches a statement, which would see it cut short.
TEST(PgConnection, RefusesATextParameterHoldingANul)
{
    // A pool of one connection is enough, because the test uses a single one throughout.
    backend::PgPool pool(StackEnv::get().superuserConninfo(), 1);
    const auto connection = pool.connect();
    // The length is given because the constructor would otherwise stop at the NUL: four letters,
    // the NUL and "x" make 6 bytes.
    const QByteArray cut("mine\0x", 6);
    try {
        connection->exec("SELECT $1::text", {cut});
        // Reached when exec() does not throw; without this line a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "a NUL reached the statement";
    } catch (const backend::PgError &error) {
        // The code PostgreSQL itself uses for a character its encoding does not allow, so callers
        // can treat both sources alike.
        EXPECT_EQ(error.sqlstate(), "22021");
    }
    // The same connection must still run a statement, so the refusal has not left it in a failed
    // state.
    EXPECT_EQ(connection->exec("SELECT $1::text", {QByteArray("mine")}).text(0, 0), "mine");
}

} // namespace
} // namespace kestrel::test
