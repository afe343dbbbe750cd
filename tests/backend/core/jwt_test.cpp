/*
 * Tests signing and verifying of HS256 tokens: a round trip, the failure reported for each kind of
 * bad token, and the time limits with different skews. The current time is passed to verify as an
 * argument, so results don't depend on the real clock.
 */
#include "backend/server/core/jwt.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrel::backend;

namespace {

const QByteArray kSecret = "a-test-secret-that-is-long-enough-for-hs256";
constexpr qint64 kNow = 1'800'000'000;

QByteArray base64Url(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

TEST(Jwt, SignedTokensVerifyAndCarryTheirClaims)
{
    const QJsonObject claims{{"sub", "u1"}, {"role", "authenticated"}, {"exp", double(kNow + 60)}};
    const auto verified = jwt::verify(jwt::sign(claims, kSecret), kSecret, kNow, jwt::kDefaultClockSkewSeconds);
    ASSERT_TRUE(verified.ok());
    EXPECT_EQ(verified.claims, claims);
}

TEST(Jwt, RefusesEveryKindOfBadToken)
{
    // Valid until kNow + 60, so with the default skew of 30 seconds it is accepted up to about
    // kNow + 90. The checks at +89 and +91 sit on either side.
    const QByteArray good = jwt::sign({{"role", "anon"}, {"exp", double(kNow + 60)}}, kSecret);
    const QList<QByteArray> parts = good.split('.');
    const QByteArray noneHeader = base64Url(R"({"alg":"none","typ":"JWT"})");
    // The expiry lies well after kNow, so the forged payload can't fail merely for being out of
    // date.
    const QByteArray adminPayload = base64Url(R"({"role":"service_role","exp":1900000000})");

    // The expected values also fix which failure is reported first. A payload that isn't JSON is
    // Malformed although its signature no longer fits, and an alg of none is BadAlgorithm whether
    // or not a signature follows. The trailing dot of "alg none" gives it an empty third part, so
    // it isn't refused for its shape.
    const struct {
        const char *name;
        QByteArray token;
        QByteArray secret;
        qint64 now;
        jwt::Failure expected;
    } cases[] = {
        {"empty", "", kSecret, kNow, jwt::Failure::Malformed},
        {"two parts", parts[0] + '.' + parts[1], kSecret, kNow, jwt::Failure::Malformed},
        {"payload not json", parts[0] + '.' + base64Url("nope") + '.' + parts[2], kSecret, kNow, jwt::Failure::Malformed},
        {"alg none", noneHeader + '.' + adminPayload + '.', kSecret, kNow, jwt::Failure::BadAlgorithm},
        {"alg none with signature", noneHeader + '.' + adminPayload + '.' + parts[2], kSecret, kNow, jwt::Failure::BadAlgorithm},
        {"payload swapped", parts[0] + '.' + adminPayload + '.' + parts[2], kSecret, kNow, jwt::Failure::BadSignature},
        {"other secret", good, "another-secret-that-is-long-enough-too!!", kNow, jwt::Failure::BadSignature},
        {"expired past skew", good, kSecret, kNow + 91, jwt::Failure::Expired},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jwt::verify(c.token, c.secret, c.now, jwt::kDefaultClockSkewSeconds).failure, c.expected) << c.name;

    // Within the 30-second skew an expired token still passes.
    EXPECT_TRUE(jwt::verify(good, kSecret, kNow + 89, jwt::kDefaultClockSkewSeconds).ok());
}

TEST(Jwt, TheSkewGivenBoundsBothEndsOfTheValidity)
{
    // Both ends are inclusive and widened by the skew: with nbf at kNow, exp at kNow + 60 and a
    // skew of 2, times from kNow - 2 to kNow + 62 pass, while kNow - 3 and kNow + 63 fail.
    const struct {
        qint64 skew;
        qint64 now;
        jwt::Failure expected;
    } cases[] = {
        {0, kNow + 60, jwt::Failure::None},
        {0, kNow + 61, jwt::Failure::Expired},
        {0, kNow - 1, jwt::Failure::NotYetValid},
        {2, kNow + 62, jwt::Failure::None},
        {2, kNow + 63, jwt::Failure::Expired},
        {2, kNow - 2, jwt::Failure::None},
        {2, kNow - 3, jwt::Failure::NotYetValid},
    };
    for (const auto &c : cases) {
        // A token of its own, checked twice: first its signature, then from the verified-token cache.
        const QByteArray token =
            jwt::sign({{"jti", QString::number(&c - cases)}, {"nbf", double(kNow)}, {"exp", double(kNow + 60)}}, kSecret);
        // The repeat must give the same answer, so a cached signature check must not bypass the
        // time checks.
        for (const char *check : {"first", "cached"})
            EXPECT_EQ(jwt::verify(token, kSecret, c.now, c.skew).failure, c.expected)
                << check << " check, skew " << c.skew << ", now " << c.now - kNow;
    }
}
