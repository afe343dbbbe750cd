// The identity provider's ID tokens checked by the server itself: RS256 under a published key, the
// project's audience and issuer, and current times; nothing the provider's look-up says replaces it.
#include "backend/server/functions/id_token_verifier.h"
#include "tests/backend/functions/test_signing_key.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include <gtest/gtest.h>

using namespace kestrel::backend;
using namespace kestrel::test;

namespace {

const QString kProject = QStringLiteral("kestrel-project");
const QString kKeysUrl = QStringLiteral("https://keys.example/certs");
constexpr qint64 kNow = 1'900'000'000;
using Result = IdTokenCheck::Result;

// A provider publishing the keys given, counting how often it is asked.
struct FakeKeys {
    // PEM certificates by key id. A test may change them at any time; the verifier sees the change
    // at its next fetch.
    QHash<QString, QByteArray> certificates;
    // Seconds the verifier may keep the set before it has to ask again.
    qint64 maxAge = 3600;
    int fetches = 0;
    // The returned function keeps a pointer to this object and copies the certificates at the time
    // of each call, so the object must stay in place for as long as a verifier uses the function.
    IdTokenVerifier::KeyFetcher fetcher()
    {
        return [this](const QString &url, int) {
            ++fetches;
            EXPECT_EQ(url, kKeysUrl);
            return IdTokenVerifier::KeySet{certificates, maxAge};
        };
    }
};

// Works on its own copy of the claims, so the caller's set stays intact for the next case. Passing
// Undefined takes the claim out, which differs from setting it to an empty value.
QJsonObject with(QJsonObject claims, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        claims.remove(key);
    else
        claims.insert(key, value);
    return claims;
}

// The closing dot leaves an empty third part, so the token still has the three parts of a JWT but
// carries no signature.
QByteArray unsignedToken(const QJsonObject &header, const QJsonObject &claims)
{
    return base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
           base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + '.';
}

} // namespace

// One untouched token is accepted first; without that, a verifier that refused everything would
// pass all the cases below.
TEST(IdTokenVerifier, RefusesEveryTokenTheProviderDidNotIssueForThisProject)
{
    const TestSigningKey key;
    const TestSigningKey otherKey;
    FakeKeys keys{{{"k1", key.certificatePem()}}};
    // The third setting is the emulator switch, off here, so signatures count. The clock is fixed
    // at kNow, which makes the time cases exact to the second.
    const IdTokenVerifier verifier({kProject, kKeysUrl, false, 1000}, [] { return kNow; }, keys.fetcher());
    const QJsonObject good = idTokenClaims(kProject, "uid-1", kNow);

    const QByteArray valid = key.sign(good, "k1");
    const IdTokenCheck accepted = verifier.verify(valid);
    ASSERT_EQ(accepted.result, Result::Valid) << accepted.reason.toStdString();
    EXPECT_EQ(accepted.subject, "uid-1");

    // The certificate itself used as an HMAC secret: the classic algorithm confusion.
    const QByteArray hsInput = unsignedToken({{"alg", "HS256"}, {"kid", "k1"}}, good).chopped(1);
    // A signature covers header.payload without a closing dot, hence the dot cut off above. The
    // HMAC is then correct for its key, so only insisting on RS256 can turn this token down.
    const QByteArray confused =
        hsInput + '.' + base64Url(QMessageAuthenticationCode::hash(hsInput, key.certificatePem(), QCryptographicHash::Sha256));
    // Header, payload and signature in that order; the case with changed claims swaps the middle
    // part and keeps the old signature.
    QList<QByteArray> parts = valid.split('.');

    // The cases with a wrong claim are signed afresh with the published key, so the signature
    // cannot be what fails them. The RS512 token is still signed with SHA-256, since
    // signWithHeader does not look at the header: only the announced algorithm is wrong. An expiry
    // of kNow - 1 shows that not even one second of grace is given.
    const struct {
        const char *name;
        QByteArray token;
    } cases[] = {
        {"not a token", "abc"},
        {"unsigned, as the emulator issues them", unsignedToken({{"alg", "none"}, {"kid", "k1"}}, good)},
        {"RS256 header without a signature", unsignedToken({{"alg", "RS256"}, {"kid", "k1"}}, good)},
        {"HS256 keyed with the certificate", confused},
        {"RS512", key.signWithHeader({{"alg", "RS512"}, {"kid", "k1"}}, good)},
        {"signed by another key under a published id", otherKey.sign(good, "k1")},
        {"unknown key id", key.sign(good, "k9")},
        {"no key id", key.signWithHeader({{"alg", "RS256"}}, good)},
        {"claims changed after signing", parts[0] + '.' + base64Url(QJsonDocument(with(good, "sub", "uid-2")).toJson()) + '.' + parts[2]},
        {"another project's audience", key.sign(with(good, "aud", "other-project"), "k1")},
        {"another issuer", key.sign(with(good, "iss", "https://securetoken.google.com/other-project"), "k1")},
        {"expired", key.sign(with(good, "exp", double(kNow - 1)), "k1")},
        {"no expiry", key.sign(with(good, "exp", QJsonValue::Undefined), "k1")},
        {"expiry as text", key.sign(with(good, "exp", QString::number(kNow + 60)), "k1")},
        {"issued in the future", key.sign(with(good, "iat", double(kNow + 3600)), "k1")},
        {"no issue time", key.sign(with(good, "iat", QJsonValue::Undefined), "k1")},
        {"signed in in the future", key.sign(with(good, "auth_time", double(kNow + 3600)), "k1")},
        {"no sign-in time", key.sign(with(good, "auth_time", QJsonValue::Undefined), "k1")},
        {"empty subject", key.sign(with(good, "sub", ""), "k1")},
        {"no subject", key.sign(with(good, "sub", QJsonValue::Undefined), "k1")},
        {"subject too long", key.sign(with(good, "sub", QString(129, 'u')), "k1")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(verifier.verify(c.token).result, Result::Invalid) << c.name;
}

// The fake has no certificates at all, and the count of zero at the end proves the keys are not
// even asked for. Audience and expiry are still enforced.
TEST(IdTokenVerifier, AgainstTheEmulatorSkipsOnlyTheSignature)
{
    FakeKeys keys;
    const IdTokenVerifier verifier({kProject, kKeysUrl, true, 1000}, [] { return kNow; }, keys.fetcher());
    const QJsonObject good = idTokenClaims(kProject, "uid-1", kNow);
    EXPECT_EQ(verifier.verify(unsignedToken({{"alg", "none"}}, good)).result, Result::Valid);
    EXPECT_EQ(verifier.verify(unsignedToken({{"alg", "none"}}, with(good, "aud", "other"))).result, Result::Invalid);
    EXPECT_EQ(verifier.verify(unsignedToken({{"alg", "none"}}, with(good, "exp", double(kNow - 1)))).result, Result::Invalid);
    EXPECT_EQ(keys.fetches, 0);
}

// Every token is made for the current value of now, so none expires as the clock moves and each
// result depends on the keys alone.
TEST(IdTokenVerifier, KeysAreCachedForTheirAgeAndRefetchedWhenTheyRotate)
{
    const TestSigningKey first;
    const TestSigningKey second;
    qint64 now = kNow;
    FakeKeys keys{{{"k1", first.certificatePem()}}, 600};
    // The clock reads now by reference, so adding to the variable is what moves the verifier's
    // time.
    const IdTokenVerifier verifier({kProject, kKeysUrl, false, 1000}, [&] { return now; }, keys.fetcher());

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(verifier.verify(first.sign(idTokenClaims(kProject, "u", now), "k1")).result, Result::Valid);
    EXPECT_EQ(keys.fetches, 1);

    // A new key id appears: fetched again, but at most once a minute, so unknown ids cannot make
    // it ask on every call.
    keys.certificates.insert("k2", second.certificatePem());
    // 61 seconds is past the one-minute limit on repeated fetches but well inside the 600 second
    // age, so it is the unknown id k2 that causes the second fetch.
    now += 61;
    EXPECT_EQ(verifier.verify(second.sign(idTokenClaims(kProject, "u", now), "k2")).result, Result::Valid);
    EXPECT_EQ(keys.fetches, 2);
    // The clock stands still here, so k7 falls within a minute of the last fetch and is refused
    // from the cached set.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(verifier.verify(second.sign(idTokenClaims(kProject, "u", now), "k7")).result, Result::Invalid);
    EXPECT_EQ(keys.fetches, 2);

    // Past their age the keys are fetched anew; a key no longer published stops working.
    keys.certificates.remove("k1");
    // The age counts from the second fetch: 601 seconds later the 600 are over, and the third
    // fetch brings only k2.
    now += 601;
    EXPECT_EQ(verifier.verify(first.sign(idTokenClaims(kProject, "u", now), "k1")).result, Result::Invalid);
    EXPECT_EQ(keys.fetches, 3);

    // No keys to be had: the caller hears the provider is unreachable, not that the token is bad.
    keys.certificates.clear();
    // The cached set has aged out and the new one is empty, so even a correctly signed token
    // cannot be judged.
    now += 601;
    EXPECT_EQ(verifier.verify(second.sign(idTokenClaims(kProject, "u", now), "k2")).result, Result::KeysUnavailable);
}
