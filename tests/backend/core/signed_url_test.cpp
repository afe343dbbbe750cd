// Signed download links against a clock of the test's own: bound to one object of one bucket, valid
// up to the second they expire and not a second longer.
#include "backend/server/storage/signed_url.h"


#include <gtest/gtest.h>

using namespace kestrel::backend;

namespace {

const QByteArray kSecret = "a-test-secret-that-is-long-enough-for-hs256";
constexpr qint64 kNow = 1'900'000'000;

QByteArray tokenOf(const QString &link)
{
    return link.section(QStringLiteral("?token="), 1).toLatin1();
}

} // namespace

TEST(SignedUrl, OpensOnlyItsObjectUntilTheSecondItExpires)
{
    const QString link = SignedUrl::make(kSecret, "docs", "co-a/report.pdf", kNow, 60);
    EXPECT_EQ(link.section(QLatin1Char('?'), 0, 0), "/object/sign/docs/co-a/report.pdf");
    const QByteArray token = tokenOf(link);

    const struct {
        const char *name;
        QByteArray secret;
        QString bucket;
        QString object;
        qint64 now;
        jwt::Failure expected;
    } cases[] = {
        {"at once", kSecret, "docs", "co-a/report.pdf", kNow, jwt::Failure::None},
        {"in its last second", kSecret, "docs", "co-a/report.pdf", kNow + 59, jwt::Failure::None},
        {"the second it expires", kSecret, "docs", "co-a/report.pdf", kNow + 60, jwt::Failure::Expired},
        {"an hour later", kSecret, "docs", "co-a/report.pdf", kNow + 3600, jwt::Failure::Expired},
        {"another object in the folder", kSecret, "docs", "co-a/other.pdf", kNow, jwt::Failure::BadSignature},
        {"the same name in another company's folder", kSecret, "docs", "co-b/report.pdf", kNow, jwt::Failure::BadSignature},
        {"a name it starts", kSecret, "docs", "co-a/report.pdf.bak", kNow, jwt::Failure::BadSignature},
        {"another bucket", kSecret, "public", "co-a/report.pdf", kNow, jwt::Failure::BadSignature},
        {"another project's secret", "another-secret-that-is-long-enough-for-it", "docs", "co-a/report.pdf", kNow,
         jwt::Failure::BadSignature},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SignedUrl::check(token, c.secret, c.bucket, c.object, c.now), c.expected) << c.name;

    // A token of the project that is no link (an access token, say) opens nothing.
    const QByteArray accessToken = jwt::sign({{"role", "authenticated"}, {"exp", double(kNow + 60)}}, kSecret);
    EXPECT_NE(SignedUrl::check(accessToken, kSecret, "docs", "co-a/report.pdf", kNow), jwt::Failure::None);
    // A link without an expiry is no link.
    const QByteArray endless = jwt::sign({{"url", "docs/co-a/report.pdf"}, {"iat", double(kNow)}}, kSecret);
    EXPECT_EQ(SignedUrl::check(endless, kSecret, "docs", "co-a/report.pdf", kNow), jwt::Failure::Expired);
}
