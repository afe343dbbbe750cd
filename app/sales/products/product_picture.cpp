/*
 * Fetches a stored product picture and paints it, cropped and rounded, into a label. The storage
 * path is exchanged for a signed link, the link is downloaded, and the label is touched only if it
 * still exists and a picture came back.
 */
#include "app/sales/products/product_picture.h"

#include "app/core/detach.h"
#include "app/rendering/document_asset_fetcher.h"
#include "app/settings/documents_service.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kestrel {

QCoro::Task<QImage> fetchProductPicture(QString storagePath)
{
    QString url;
    try {
        url = co_await DocumentsService::getSignedUrl(storagePath);
    } catch (...) {
        co_return QImage();
    }
    if (url.isEmpty())
        co_return QImage();
    co_return co_await DocumentAssetFetcher::download(url, {});
}

QPixmap roundedPicture(const QImage &image, int side, int radius)
{
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    if (image.isNull())
        return out;
    // Scaled to cover the square, then centred, so the longer side is cut equally at both ends:
    // 200x100 at side 40 becomes 80x40 and is drawn at x = -20.
    const QImage filled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QPoint((side - filled.width()) / 2, (side - filled.height()) / 2), filled);
    return out;
}

void showProductPicture(QLabel *label, const QString &storagePath, int radius)
{
    // Passed as parameters, not captures: the lambda object is gone once this statement ends,
    // while parameters live on in the coroutine.
    detach([](QPointer<QLabel> target, QString path, int corner) -> QCoro::Task<> {
        const QImage image = co_await fetchProductPicture(path);
        if (target && !image.isNull())
            target->setPixmap(roundedPicture(image, target->width(), corner));
    }(QPointer<QLabel>(label), storagePath, radius),
           label);
}

} // namespace kestrel
