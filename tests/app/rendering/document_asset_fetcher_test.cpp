/*
 * Runs the asset fetcher against a local HTTP server with scripted replies, and checks which
 * pictures come back and which requests were made. For an item picture the fetcher first asks the
 * signedUrl callback for a link and then downloads it; a company logo comes from stored bytes or
 * from its own link. Fixture supplies the server, the network manager and the callback. A picture
 * that cannot be had leaves a gap in the result and does not make the fetch fail.
 */
#include "app/rendering/document_asset_fetcher.h"
#include "tests/support/loopback_http_server.h"

#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrel {
namespace {

using test::LoopbackHttpServer;

// Makes a square of one colour as PNG. The tests tell pictures apart by size, so each reply within
// a test needs its own side length.
QByteArray pngBytes(int side, QColor color)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

DocPreviewItem pictured(const QString &path)
{
    return DocPreviewItem{QStringLiteral("Line"), 1, 10, 0.15, path};
}

// The options point to this object's network manager and its callback captures this, so a Fixture
// must outlive every fetch started with them. QCoro::waitFor() ensures that here by blocking until
// the task ends.
struct Fixture {
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    int linkCalls = 0;

    DocumentAssetFetcher::Options options(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const QString base = server.url() + QStringLiteral("/object/");
        DocumentAssetFetcher::Options o;
        o.timeout = timeout;
        o.network = &network;
        // A coroutine: the path is taken by value so that it is kept in the coroutine's own frame,
        // while base and this stay in the closure, which must live until the task is done.
        o.signedUrl = [this, base](QString path) -> QCoro::Task<QString> {
            // Counted before the throw, so a refused link counts as a call too.
            ++linkCalls;
            if (path == QLatin1String("no-link"))
                throw std::runtime_error("no such object");
            co_return base + path;
        };
        return o;
    }
};

TEST(DocumentAssetFetcher, EachPathOnceAndFailuresSkipped)
{
    Fixture f;
    // Replies are used in order, one per request: a.png, missing.png, page.html, b.png. The
    // repeated a.png and the path without a link use up none.
    f.server.setScript({
        {200, pngBytes(8, Qt::red), "image/png"},
        {404, "missing", "text/plain"},
        {200, "<html>not a picture</html>", "text/html"},
        {200, pngBytes(6, Qt::blue), "image/png"},
    });
    DocumentInputs in;
    in.items = {pictured(QStringLiteral("a.png")), pictured(QStringLiteral("a.png")),
                pictured(QStringLiteral("missing.png")), pictured(QStringLiteral("page.html")),
                pictured(QStringLiteral("no-link")), pictured(QStringLiteral("b.png")),
                DocPreviewItem{QStringLiteral("No picture"), 1, 1, 0}};
    const DocumentAssets assets = QCoro::waitFor(DocumentAssetFetcher::fetch(in, CompanySettings{}, f.options()));

    // Seven items lead to five link calls: a.png, missing.png, page.html, no-link and b.png. The
    // one without a link is never requested, which leaves four requests. The 404 and the HTML page
    // give no picture, so two images remain.
    ASSERT_EQ(f.server.requests().size(), 4);
    EXPECT_EQ(f.server.requests()[0].target, QByteArray("/object/a.png"));
    EXPECT_EQ(f.server.requests()[3].target, QByteArray("/object/b.png"));
    EXPECT_EQ(f.linkCalls, 5);
    EXPECT_EQ(assets.itemImages.size(), 2);
    EXPECT_EQ(assets.itemImages.value(QStringLiteral("a.png")).size(), QSize(8, 8));
    EXPECT_EQ(assets.itemImages.value(QStringLiteral("b.png")).size(), QSize(6, 6));
    EXPECT_TRUE(assets.logo.isNull());
}

TEST(DocumentAssetFetcher, LogoFromStoredBytesElseFromItsLink)
{
    Fixture f;
    f.server.setScript({{200, pngBytes(12, Qt::green), "image/png"}});
    CompanySettings company;
    company.logoUrl = f.server.url() + QStringLiteral("/logo.png");
    DocumentAssets assets = QCoro::waitFor(DocumentAssetFetcher::fetch(DocumentInputs{}, company, f.options()));
    EXPECT_EQ(assets.logo.size(), QSize(12, 12));
    EXPECT_EQ(f.server.requests().size(), 1);

    // The link is still set, so this shows that stored bytes win over it: the logo is now 4 x 4,
    // not 12 x 12.
    company.logoBytesBase64 = QString::fromLatin1(pngBytes(4, Qt::black).toBase64());
    assets = QCoro::waitFor(DocumentAssetFetcher::fetch(DocumentInputs{}, company, f.options()));
    EXPECT_EQ(assets.logo.size(), QSize(4, 4));
    EXPECT_EQ(f.server.requests().size(), 1); // stored bytes need no download

    // Valid Base64, but the decoded bytes are no picture. The result is a null logo and not an
    // error.
    company.logoBytesBase64 = QString::fromLatin1(QByteArray("garbage").toBase64());
    assets = QCoro::waitFor(DocumentAssetFetcher::fetch(DocumentInputs{}, company, f.options()));
    EXPECT_TRUE(assets.logo.isNull());
}

TEST(DocumentAssetFetcher, OnlyHttpWithinTimeAndSize)
{
    Fixture f;
    const struct {
        const char *url;
    } refused[] = {{"file:///etc/hostname"}, {"ftp://127.0.0.1/logo.png"}, {"not a url"}, {""}};
    // Other schemes, text that is no URL and an empty string all give a null image, and the server
    // sees no request.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.url);
        EXPECT_TRUE(QCoro::waitFor(DocumentAssetFetcher::download(QString::fromLatin1(c.url), f.options())).isNull());
    }
    EXPECT_TRUE(f.server.requests().isEmpty());

    // Larger than the limit.
    f.server.setScript({{200, pngBytes(200, Qt::red), "image/png"}});
    DocumentAssetFetcher::Options small = f.options();
    // Even in a single colour, a 200 x 200 PNG takes more than 64 bytes.
    small.maxBytes = 64;
    EXPECT_TRUE(QCoro::waitFor(DocumentAssetFetcher::download(f.server.url() + QStringLiteral("/big.png"), small))
                    .isNull());

    // A server that never answers is given up on in time.
    f.server.setSilent(true);
    QElapsedTimer clock;
    clock.start();
    DocumentInputs in;
    in.items = {pictured(QStringLiteral("stalled.png"))};
    const DocumentAssets assets = QCoro::waitFor(
        DocumentAssetFetcher::fetch(in, CompanySettings{}, f.options(std::chrono::milliseconds(300))));
    EXPECT_TRUE(assets.itemImages.isEmpty());
    EXPECT_LT(clock.elapsed(), 5000);
    // The lower bound shows that the fetch really waited for its 300 ms limit and did not fail at
    // once for another reason; the 50 ms below it allow for coarse timers. The upper bound equals
    // the default timeout, so a limit that was ignored would fail.
    EXPECT_GE(clock.elapsed(), 250);
}

} // namespace
} // namespace kestrel
