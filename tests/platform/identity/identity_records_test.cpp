#include "platform/identity/id_token_claims.h"
#include "platform/identity/identity_endpoints.h"
#include "platform/identity/identity_user.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kestrel::identity {
namespace {

IdentityUser sampleUser()
{
    IdentityUser user;
    user.uid = QStringLiteral("tCp3uid");
    user.email = QStringLiteral("owner@example.com");
    user.emailVerified = true;
    user.idToken = QStringLiteral("header.payload.");
    user.refreshToken = QStringLiteral("refresh-token");
    user.expiresAt = QDateTime::fromMSecsSinceEpoch(1797536418123, Qt::UTC);
    return user;
}

TEST(IdentityUserTest, PersistedFormRestoresTheSameUser)
{
    const IdentityUser user = sampleUser();
    const QByteArray stored = QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact);
    const auto restored = IdentityUser::fromJson(QJsonDocument::fromJson(stored).object());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, user);
}

TEST(IdentityUserTest, RecordsThatCannotContinueASignInAreRefused)
{
    QJsonObject withoutUid = sampleUser().toJson();
    withoutUid.remove(QStringLiteral("uid"));
    QJsonObject withoutRefreshToken = sampleUser().toJson();
    withoutRefreshToken.insert(QStringLiteral("refreshToken"), QString());
    EXPECT_FALSE(IdentityUser::fromJson(withoutUid).has_value());
    EXPECT_FALSE(IdentityUser::fromJson(withoutRefreshToken).has_value());
    EXPECT_FALSE(IdentityUser::fromJson(QJsonObject()).has_value());
}

TEST(IdentityUserTest, TokenNeedsRenewingInsideTheMarginOrWithoutExpiry)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    IdentityUser user = sampleUser();
    user.expiresAt = now.addSecs(31);
    EXPECT_FALSE(user.tokenExpiresWithin(30, now));
    user.expiresAt = now.addSecs(29);
    EXPECT_TRUE(user.tokenExpiresWithin(30, now));
    user.expiresAt = QDateTime();
    EXPECT_TRUE(user.tokenExpiresWithin(30, now));
}

TEST(IdentityEndpointsTest, HostedAndEmulatorAddresses)
{
    struct Case {
        const char *emulatorHost;
        const char *toolkit;
        const char *token;
    };
    const Case cases[] = {
        {"", "https://identitytoolkit.googleapis.com/v1/accounts:signUp?key=k%2B1",
         "https://securetoken.googleapis.com/v1/token?key=k%2B1"},
        {"127.0.0.1:9099", "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k%2B1",
         "http://127.0.0.1:9099/securetoken.googleapis.com/v1/token?key=k%2B1"},
        {"http://localhost:9099/", "http://localhost:9099/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k%2B1",
         "http://localhost:9099/securetoken.googleapis.com/v1/token?key=k%2B1"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.emulatorHost);
        IdentityOptions options;
        options.apiKey = QStringLiteral("k+1");
        options.emulatorHost = QString::fromUtf8(row.emulatorHost);
        const IdentityEndpoints endpoints(options);
        // The colon of the method must stay literal: an encoded one is a 404.
        EXPECT_EQ(endpoints.toolkit(QStringLiteral("accounts:signUp")).toString(QUrl::FullyEncoded), QLatin1String(row.toolkit));
        EXPECT_EQ(endpoints.secureToken().toString(QUrl::FullyEncoded), QLatin1String(row.token));
    }
}

TEST(IdTokenClaimsTest, ReadsTheBase64UrlPayloadAndRefusesOtherText)
{
    const QByteArray payload = R"({"sub":"tCp3uid","email_verified":true,"n":"???>>>"})";
    const QByteArray encoded = payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Only the url alphabet reads this payload.
    ASSERT_TRUE(encoded.contains('_') || encoded.contains('-'));
    const QString token = QStringLiteral("eyJhbGciOiJub25lIn0.%1.").arg(QString::fromLatin1(encoded));
    const QJsonObject claims = idTokenClaims(token);
    EXPECT_EQ(claims.value(QLatin1String("sub")).toString(), QLatin1String("tCp3uid"));
    EXPECT_TRUE(claims.value(QLatin1String("email_verified")).toBool());
    EXPECT_TRUE(idTokenClaims(QStringLiteral("not a token")).isEmpty());
    EXPECT_TRUE(idTokenClaims(QStringLiteral("a.!!!.c")).isEmpty());
}

} // namespace
} // namespace kestrel::identity
