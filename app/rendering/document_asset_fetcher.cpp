/*
 * Collects the pictures a document needs before it is drawn: the company logo and one image per
 * distinct item path. Item paths are first turned into links, then downloaded one after another
 * within a size and time limit. A picture that cannot be had is left out and the rest are still
 * fetched. The work runs as coroutines, which take their inputs by value so that they stay alive
 * across the waits.
 */
#include "app/rendering/document_asset_fetcher.h"

#include "app/settings/documents_service.h"

#include <QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <memory>

namespace kestrel {

namespace {
Q_LOGGING_CATEGORY(lcAssets, "kestrel.rendering")

QCoro::Task<QString> storageSignedUrl(QString path)
{
    // The default way to turn a stored path into a link, used when the caller's options give none.
    co_return co_await DocumentsService::getSignedUrl(path, DocumentsService::kSignedUrlSeconds);
}
} // namespace

// The failures checked here give a null image, so a caller needs only isNull() to tell whether
// there is a picture.
QCoro::Task<QImage> DocumentAssetFetcher::download(QString url, Options options)
{
    // Only absolute http and https addresses with a host go on; a file address or a bare path ends
    // here without a request.
    const QUrl target(url, QUrl::StrictMode);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return QImage();

    // A manager made here must outlive its reply. It is kept in the coroutine's frame, which lasts
    // until the download has returned.
    std::unique_ptr<QNetworkAccessManager> own;
    QNetworkAccessManager *network = options.network;
    if (!network) {
        own = std::make_unique<QNetworkAccessManager>();
        network = own.get();
    }
    QNetworkRequest request(target);
    request.setTransferTimeout(0); // the whole download is bounded below
    QPointer<QNetworkReply> reply = network->get(request);
    const qint64 maxBytes = options.maxBytes;
    // Checking the announced total stops a large file early; when the size is unknown the total is
    // -1 and the received count does the work. Aborting finishes the reply with an error, which
    // the test below turns into a null image.
    QObject::connect(reply.data(), &QNetworkReply::downloadProgress, reply.data(),
                     [reply, maxBytes](qint64 received, qint64 total) {
                         if (reply && (received > maxBytes || total > maxBytes))
                             reply->abort();
                     });
    const bool finished = co_await qCoro(reply.data()).waitForFinished(options.timeout);
    // The reply belongs to the network manager and may be destroyed with it during the wait, hence
    // the QPointer.
    if (!reply)
        co_return QImage();
    if (!finished) {
        qCDebug(lcAssets) << "picture download ran out of time";
        reply->abort();
        reply->deleteLater();
        co_return QImage();
    }
    // Only status 200 counts; an empty 204 or a partial 206 is refused even though the reply
    // reports no error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
    const QByteArray body = ok ? reply->readAll() : QByteArray();
    reply->deleteLater();
    // Checks the size of the body actually read, whatever the progress signal reported. Exactly
    // maxBytes is still accepted.
    if (!ok || body.size() > maxBytes)
        co_return QImage();
    co_return QImage::fromData(body);
}

QCoro::Task<DocumentAssets> DocumentAssetFetcher::fetch(DocumentInputs inputs, CompanySettings company)
{
    const Options options;
    QCoro::Task<DocumentAssets> fetching = fetch(std::move(inputs), std::move(company), options);
    co_return co_await std::move(fetching);
}

QCoro::Task<DocumentAssets> DocumentAssetFetcher::fetch(DocumentInputs inputs, CompanySettings company,
                                                        Options options)
{
    DocumentAssets assets;
    // Setting this manager in the options makes every download below share it instead of creating
    // its own.
    std::unique_ptr<QNetworkAccessManager> own;
    if (!options.network) {
        own = std::make_unique<QNetworkAccessManager>();
        options.network = own.get();
    }
    if (!options.signedUrl)
        options.signedUrl = storageSignedUrl;

    // Stored logo bytes take precedence; the logo's address is tried only when there are none.
    const QByteArray logoBytes = company.logoBytes();
    if (!logoBytes.isEmpty())
        assets.logo = QImage::fromData(logoBytes);
    else if (!company.logoUrl.trimmed().isEmpty()) {
        QCoro::Task<QImage> logo = download(company.logoUrl.trimmed(), options);
        assets.logo = co_await std::move(logo);
    }

    // A path is marked before its download, so items with paths A, B, A cause two attempts, and a
    // failed one is not repeated for a later line.
    QSet<QString> seen;
    for (const DocPreviewItem &item : inputs.items) {
        if (!item.imagePath || item.imagePath->isEmpty() || seen.contains(*item.imagePath))
            continue;
        const QString path = *item.imagePath;
        seen.insert(path);
        QString link;
        // An error while getting the link costs only this picture; the loop goes on with the next
        // item.
        try {
            link = co_await options.signedUrl(path);
        } catch (const std::exception &error) {
            qCDebug(lcAssets) << "no link for a line picture:" << error.what();
            continue;
        }
        QCoro::Task<QImage> downloading = download(link, options);
        const QImage picture = co_await std::move(downloading);
        // Null pictures are not stored, so a path found in itemImages has a usable image behind
        // it.
        if (!picture.isNull())
            assets.itemImages.insert(path, picture);
    }
    co_return assets;
}

} // namespace kestrel
