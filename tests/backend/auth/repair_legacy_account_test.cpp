// The server function repair-legacy-account against the stack and its identity emulator: the
// backend password changes only for a verified address proven by a token the provider accepts.
#include "tests/backend/auth/auth_test_client.h"
#include "tests/backend/support/identity_emulator.h"

#include "tests/backend/support/stack_env.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

// JWT parts use the URL alphabet without padding, so a rewritten payload has to be encoded the
// same way.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
// Serves both as the identity account's password and as the one sent to the repair, so a backend
// sign-in with it shows whether the repair took effect.
const QString kNewPassword = QStringLiteral("provider-accepted-1");

// The ID token travels in the body, while the bearer stays call's default anon key. A refusal of
// the ID token is thus separate from a refusal of the bearer.
HttpReply repair(const QString &email, const QString &password, const QByteArray &idToken)
{
    return AuthTestClient::call("POST", QStringLiteral("/functions/v1/repair-legacy-account"),
                                QJsonDocument(QJsonObject{{QStringLiteral("email"), email},
                                                          {QStringLiteral("password"), password},
                                                          {QStringLiteral("firebase_id_token"), QString::fromUtf8(idToken)}})
                                    .toJson(QJsonDocument::Compact));
}

// Gives an empty string when the body is no JSON object or has no error text, so a non-empty
// result shows that the refusal explains itself.
QString errorText(const HttpReply &reply)
{
    return reply.json().object().value(QStringLiteral("error")).toString();
}

// An identity account with a verified (or not) address; returns its ID token.
QByteArray identityAccount(const QString &email, bool verified)
{
    const QByteArray token = IdentityEmulator::signUp(email, kNewPassword);
    // A failed verification also returns an empty token, so the caller's setup assertion stops the
    // test instead of a puzzling 403 later. On success the token is still the one issued before
    // the verification.
    if (!token.isEmpty() && verified && !IdentityEmulator::verifyEmail(token, email))
        return {};
    return token;
}

// The same token with claims changed, re-encoded without a signature as the emulator issues it.
QByteArray withClaims(const QByteArray &idToken, const QJsonObject &changes)
{
    QList<QByteArray> parts = idToken.split('.');
    QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts.value(1), QByteArray::Base64UrlEncoding)).object();
    // insert replaces a claim that exists and adds one that doesn't; the other claims stay as
    // issued.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        claims.insert(it.key(), it.value());
    // Only the payload changes. The header and whatever follows the second dot are kept.
    parts[1] = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
    return parts.join('.');
}

// The name becomes the test's suffix, so it must be unique and use only characters GoogleTest
// accepts in names. The flag decides whether an account with an older password exists before the
// repair.
struct RepairCase {
    const char *name;
    bool backendAccountFirst;
};

class RepairLegacyAccountSuccess : public ::testing::TestWithParam<RepairCase> {};

// Both cases must end alike: the new password signs in and the old one doesn't. Without an earlier
// backend account, that means the repair also has to bring one into being.
TEST_P(RepairLegacyAccountSuccess, SetsTheBackendPasswordForAVerifiedAddress)
{
    const QString email = AuthTestClient::uniqueEmail(QStringLiteral("repair"));
    if (GetParam().backendAccountFirst) {
        // Leaves a backend account whose password differs from the identity account's, which is
        // the state to be repaired.
        ASSERT_FALSE(AuthTestClient::newSession(email, QStringLiteral("old-backend-secret")).isEmpty());
    }
    const QByteArray idToken = identityAccount(email, true);
    ASSERT_FALSE(idToken.isEmpty()) << "identity emulator account could not be made";

    // The body's address is compared trimmed and lower-cased.
    const HttpReply reply = repair(QStringLiteral("  ") + email.toUpper() + QStringLiteral(" "), kNewPassword, idToken);
    // A fatal check, since the sign-ins below mean nothing after a failed repair.
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_TRUE(reply.json().object().value(QStringLiteral("ok")).toBool());
    // Supabase's client reads this header as a failure of the relay in front of the function, so a
    // success must not carry it.
    EXPECT_TRUE(reply.header("x-relay-error").isEmpty());

    EXPECT_EQ(AuthTestClient::signIn(email, kNewPassword).status, 200);
    // Where no account existed before, this password was never set, so the same refusal is
    // expected in both cases.
    EXPECT_EQ(AuthTestClient::signIn(email, QStringLiteral("old-backend-secret")).status, 400);
}

// The last argument names the instances by case, for example
// Accounts/RepairLegacyAccountSuccess.SetsTheBackendPasswordForAVerifiedAddress/StaleBackendPassword,
// rather than by index.
INSTANTIATE_TEST_SUITE_P(Accounts, RepairLegacyAccountSuccess,
                         ::testing::Values(RepairCase{"NoBackendAccountYet", false}, RepairCase{"StaleBackendPassword", true}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

// The token is genuine and belongs to the address in the body, so the missing verification is the
// one reason to refuse. The closing sign-in shows that the refused call left no usable password
// behind.
TEST(RepairLegacyAccount, RefusesAnUnverifiedAddress)
{
    const QString email = AuthTestClient::uniqueEmail(QStringLiteral("unverified"));
    const QByteArray idToken = identityAccount(email, false);
    ASSERT_FALSE(idToken.isEmpty());
    const HttpReply reply = repair(email, kNewPassword, idToken);
    EXPECT_EQ(reply.status, 403);
    EXPECT_FALSE(errorText(reply).isEmpty());
    EXPECT_EQ(AuthTestClient::signIn(email, kNewPassword).status, 400);
}

TEST(RepairLegacyAccount, RefusesAnotherAddressThanTheTokens)
{
    const QString owner = AuthTestClient::uniqueEmail(QStringLiteral("owner"));
    const QString victim = AuthTestClient::uniqueEmail(QStringLiteral("victim"));
    // This account needs a known password of its own, so the end of the test can show that it is
    // unchanged.
    ASSERT_FALSE(AuthTestClient::newSession(victim, QStringLiteral("victim-secret")).isEmpty());
    // The owner's address is verified, which rules out the unverified-address refusal as the cause
    // of the 403.
    const QByteArray idToken = identityAccount(owner, true);
    ASSERT_FALSE(idToken.isEmpty());

    // Neither the body nor a rewritten e-mail claim moves the repair to the victim's account: the
    // address comes from the provider's own record of the token's account.
    for (const QByteArray &token : {idToken, withClaims(idToken, {{QStringLiteral("email"), victim}})}) {
        const HttpReply reply = repair(victim, kNewPassword, token);
        // 403 and not 401: the token itself is accepted, but it doesn't entitle its holder to this
        // address.
        EXPECT_EQ(reply.status, 403) << reply.body.constData();
        EXPECT_FALSE(errorText(reply).isEmpty());
    }
    EXPECT_EQ(AuthTestClient::signIn(victim, QStringLiteral("victim-secret")).status, 200);
    EXPECT_EQ(AuthTestClient::signIn(victim, kNewPassword).status, 400);
}

TEST(RepairLegacyAccount, RefusesATokenTheProviderRejects)
{
    const QString email = AuthTestClient::uniqueEmail(QStringLiteral("tampered"));
    const QByteArray idToken = identityAccount(email, true);
    ASSERT_FALSE(idToken.isEmpty());

    // The account is verified and the body's address is right, so only the token can be at fault.
    // The four are no JWT at all, a token cut in half, one naming an unknown account in both of
    // its id claims, and one whose expiry lies far in the past.
    const QByteArray tokens[] = {
        "not-a-token",
        idToken.left(idToken.size() / 2),
        withClaims(idToken, {{QStringLiteral("sub"), QStringLiteral("no-such-account")},
                             {QStringLiteral("user_id"), QStringLiteral("no-such-account")}}),
        withClaims(idToken, {{QStringLiteral("exp"), 1000000000}}),
    };
    for (const QByteArray &token : tokens) {
        const HttpReply reply = repair(email, kNewPassword, token);
        EXPECT_EQ(reply.status, 401) << reply.body.constData();
        EXPECT_FALSE(errorText(reply).isEmpty());
    }
    // Checked after all the attempts, so none of them may have set the password.
    EXPECT_EQ(AuthTestClient::signIn(email, kNewPassword).status, 400);
}

// Covers the refusals in the order a request meets them: a missing or unreadable bearer, an
// unknown function name, then a body the function can't use. The bearer refusals answer with code
// and message fields, the function's own with error.
TEST(RepairLegacyAccount, PlatformAndBodyRefusals)
{
    const StackEnv &env = StackEnv::get();
    const QString url = env.backendUrl + QStringLiteral("/functions/v1/repair-legacy-account");

    // The empty object lacks the required fields too, so a 401 instead of a 400 shows that the
    // bearer is checked before the body.
    const HttpReply noBearer = httpRequest("POST", url, {{"apikey", env.anonKey}}, "{}");
    EXPECT_EQ(noBearer.status, 401);
    EXPECT_EQ(noBearer.json().object().value(QStringLiteral("code")).toInt(), 401);
    const HttpReply badBearer = httpRequest("POST", url, {{"apikey", env.anonKey}, {"Authorization", "Bearer x.y.z"}}, "{}");
    EXPECT_EQ(badBearer.status, 401);
    EXPECT_EQ(badBearer.json().object().value(QStringLiteral("message")).toString(), QStringLiteral("Invalid JWT"));

    EXPECT_EQ(AuthTestClient::call("POST", QStringLiteral("/functions/v1/no-such-function"), "{}").status, 404);

    // Broken JSON, JSON that is no object, a missing token, and an e-mail of the wrong type. All
    // are sent with the anon key, so they get past the bearer check.
    for (const QByteArray &body : {QByteArray("{not json"), QByteArray("[]"), QByteArray(R"({"email":"a@b.c","password":"x"})"),
                                  QByteArray(R"({"email":1,"password":"secret1","firebase_id_token":"t"})")}) {
        const HttpReply reply = AuthTestClient::call("POST", QStringLiteral("/functions/v1/repair-legacy-account"), body);
        EXPECT_EQ(reply.status, 400) << body.constData();
        EXPECT_FALSE(errorText(reply).isEmpty()) << body.constData();
    }
}

} // namespace
} // namespace kestrel::test
