/*
 * Checks that provider error text and transport failures turn into codes and sentences that
 * callers can search. A table of server messages goes through fromServerMessage, and each result
 * is compared by code, server name, message and status. The network failure comes from its own
 * factory and has no provider name to check. Both tests end in expectMatchableText, which looks at
 * the finished text the way a caller searching for substrings would.
 */
#include "platform/identity/identity_exception.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace kestrel::identity {
namespace {

// One row of the table: serverMessage is the input, and the other fields are what the exception
// built from it must show.
struct ServerErrorCase {
    const char *serverMessage;
    const char *code;
    // For "WEAK_PASSWORD : Password should be..." this is the part before the colon. The JSON
    // parse error expects an empty name, while the API key sentence is expected back whole.
    const char *serverName;
    const char *messagePart; // expected inside the sentence
};

// The codes callers search the text for; a text must carry its own and no other.
const QStringList kMatchedCodes{"invalid-credential", "user-not-found", "wrong-password", "email-already-in-use",
                                "weak-password",      "user-disabled",  "too-many-requests", "network-request-failed",
                                "invalid-email"};

void expectMatchableText(const IdentityException &error)
{
    // The codes in the list are lower case, so lowering the text makes the searches below catch a
    // foreign code in any letter case.
    const QString text = error.toString().toLower();
    // The closing bracket belongs to the search, so a longer code that merely starts with the
    // right one does not pass.
    EXPECT_TRUE(text.contains(QStringLiteral("(auth/%1)").arg(error.code()))) << text.toStdString();
    for (const QString &code : kMatchedCodes) {
        // A code outside the list, such as user-token-expired, never matches here, so its text is
        // checked against the whole list.
        if (code != error.code()) {
            EXPECT_FALSE(text.contains(code)) << text.toStdString() << " mentions " << code.toStdString();
        }
    }
    // Callers read these as a backend's HTTP 400, which every provider refusal is on the wire.
    for (const char *status : {"bad request", "http 400", "status code: 400", "statuscode: 400"})
        EXPECT_FALSE(text.contains(QLatin1String(status))) << text.toStdString();
}

TEST(IdentityExceptionTest, ProviderErrorNamesBecomeTheOfficialClientCodes)
{
    const ServerErrorCase cases[] = {
        {"EMAIL_EXISTS", "email-already-in-use", "EMAIL_EXISTS", "already has an account"},
        {"EMAIL_NOT_FOUND", "user-not-found", "EMAIL_NOT_FOUND", "no account"},
        {"INVALID_PASSWORD", "wrong-password", "INVALID_PASSWORD", "password is wrong"},
        {"INVALID_LOGIN_CREDENTIALS", "invalid-credential", "INVALID_LOGIN_CREDENTIALS", "or the password is wrong"},
        {"USER_DISABLED", "user-disabled", "USER_DISABLED", "disabled"},
        {"WEAK_PASSWORD : Password should be at least 6 characters", "weak-password", "WEAK_PASSWORD",
         "Password should be at least 6 characters"},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests", "TOO_MANY_ATTEMPTS_TRY_LATER", "try again later"},
        {"TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled", "too-many-requests",
         "TOO_MANY_ATTEMPTS_TRY_LATER", "temporarily disabled"},
        {"INVALID_EMAIL", "invalid-email", "INVALID_EMAIL", "not valid"},
        {"TOKEN_EXPIRED", "user-token-expired", "TOKEN_EXPIRED", "expired"},
        {"INVALID_ID_TOKEN", "invalid-user-token", "INVALID_ID_TOKEN", "no longer valid"},
        // From a token call it means the signed-in account is gone, not an unknown address.
        {"USER_NOT_FOUND", "user-token-expired", "USER_NOT_FOUND", "no longer exists"},
        {"INVALID_REFRESH_TOKEN", "invalid-refresh-token", "INVALID_REFRESH_TOKEN", "renewed"},
        {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login", "CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "again"},
        {"MISSING_PASSWORD", "missing-password", "MISSING_PASSWORD", "password"},
        // Names without a row follow the official clients' rule.
        {"SOME_NEW_REFUSAL", "some-new-refusal", "SOME_NEW_REFUSAL", "refused"},
        {"INVALID_REQ_TYPE : Unsupported request parameters.", "invalid-req-type", "INVALID_REQ_TYPE",
         "Unsupported request parameters."},
        // Framework errors carry a sentence, kept whole.
        {"Invalid JSON payload received. Unexpected end of JSON input", "internal-error", "",
         "Invalid JSON payload received. Unexpected end of JSON input"},
        {"API key not valid. Please pass a valid API key.", "invalid-api-key", "API key not valid. Please pass a valid API key.",
         "API key not valid"},
    };
    for (const ServerErrorCase &row : cases) {
        // The rows share the same expectation lines, so the trace is what tells which server
        // message failed.
        SCOPED_TRACE(row.serverMessage);
        const IdentityException error = IdentityException::fromServerMessage(QString::fromUtf8(row.serverMessage), 400);
        EXPECT_EQ(error.code(), QLatin1String(row.code));
        EXPECT_EQ(error.serverName(), QLatin1String(row.serverName));
        // A fragment is enough here: the wording around it may change, but detail sent after the
        // colon must still reach the reader.
        EXPECT_TRUE(error.message().contains(QLatin1String(row.messagePart))) << error.message().toStdString();
        EXPECT_EQ(error.status(), 400);
        expectMatchableText(error);
    }
}

TEST(IdentityExceptionTest, NetworkFailureCarriesItsCodeAndTheReason)
{
    const IdentityException error = IdentityException::networkFailure(QStringLiteral("Connection refused"));
    EXPECT_EQ(error.code(), QLatin1String("network-request-failed"));
    // No HTTP answer arrived, so there is no status to report and zero stands in its place.
    EXPECT_EQ(error.status(), 0);
    EXPECT_TRUE(error.toString().contains(QLatin1String("Connection refused")));
    expectMatchableText(error);
}

} // namespace
} // namespace kestrel::identity
