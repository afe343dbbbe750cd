// The brand lockup at the head of the side rail: the company name from the settings, trimmed or
// "My Company", following every change; the stored logo before the link; a blank 32-wide square
// that keeps the name's place without either.
#include "app/ui/brand_logo.h"
#include "app/shell/company_brand_lockup.h"
#include "app/shell/side_rail.h"
#include "tests/app/shell/shell_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace kestrel;

namespace {

class BrandLockupTest : public test::ShellFixture {
protected:
    CompanyBrandLockup *lockup() const { return shell()->sideRail()->brandLockup(); }

    void saveLogo(const QString &base64, const QString &link)
    {
        CompanySettings record = m_settings->state();
        record.logoBytesBase64 = base64;
        record.logoUrl = link;
        test::runTask(m_settings->save(record));
    }
};

QString pngBase64(QColor colour)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

TEST(BrandNameTest, ResolvesTrimmedOrMyCompany)
{
    const struct {
        const char *name;
        const char *shown;
    } cases[] = {{"Acme Trading", "Acme Trading"}, {"  Acme Trading \t", "Acme Trading"}, {"   ", "My Company"}, {"", "My Company"}};
    for (const auto &c : cases)
        EXPECT_EQ(CompanyBrandLockup::resolveBrandName(QString::fromUtf8(c.name)), c.shown) << c.name;
}

TEST_F(BrandLockupTest, ShowsTheCompanyNameAndFollowsTheSettings)
{
    saveCompanyName("  Acme Trading  ");
    open("/dashboard", 1100);
    EXPECT_EQ(lockup()->shownName(), "Acme Trading");
    EXPECT_EQ(lockup()->nameLabel()->text(), "Acme Trading");

    saveCompanyName("   ");
    EXPECT_EQ(lockup()->nameLabel()->text(), "My Company") << "rebuilt on the settings change";

    // A long name is cut with an ellipsis inside the rail.
    saveCompanyName("The Extraordinarily Long Name Of A Small Business (Pty) Ltd");
    QCoreApplication::processEvents();
    EXPECT_TRUE(lockup()->nameLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_LE(lockup()->geometry().right(), SideRail::kWidth);
}

TEST_F(BrandLockupTest, StoredLogoWinsAndNoLogoKeepsTheNamesPlace)
{
    open("/dashboard", 1100);
    BrandLogo *logo = lockup()->logo();
    EXPECT_EQ(logo->size(), QSize(32, 32));
    EXPECT_TRUE(logo->image().isNull());
    EXPECT_EQ(lockup()->nameLabel()->x(), 32 + CompanyBrandLockup::kGap) << "a blank square keeps the name's place";

    saveLogo(pngBase64(Qt::red), "http://127.0.0.1:9/logo.png");
    ASSERT_FALSE(logo->image().isNull());
    EXPECT_TRUE(logo->coversSquare());
    EXPECT_EQ(logo->image().pixelColor(0, 0), QColor(Qt::red));

    // An unreadable stored logo counts as none; an unreachable link leaves the blank square.
    saveLogo("not base64 at all!", "http://127.0.0.1:9/logo.png");
    EXPECT_TRUE(logo->image().isNull());
    EXPECT_TRUE(logo->isLoading());
    ASSERT_TRUE(QTest::qWaitFor([logo] { return !logo->isLoading(); }));
    EXPECT_TRUE(logo->image().isNull());
    EXPECT_EQ(lockup()->nameLabel()->x(), 32 + CompanyBrandLockup::kGap);
}

} // namespace
