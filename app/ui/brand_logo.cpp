/*
 * Shows a logo in a fixed square, taken from stored image bytes or downloaded from a link.
 * `setLogo` picks the source, `load` starts the request, and its finished handler fills `m_image`
 * for `paintEvent` to draw. `m_link` holds the link wanted now, so an answer for an earlier one is
 * dropped.
 */
#include "app/ui/brand_logo.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

namespace kestrel {

BrandLogo::BrandLogo(int side, qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_radius(cornerRadius)
{
    setObjectName(QStringLiteral("brandLogo"));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrandLogo::setLogo(const QByteArray &storedBytes, const QString &link)
{
    // Bytes that do not decode give a null image and fall through to the link, just as empty bytes
    // do.
    const QImage stored = storedBytes.isEmpty() ? QImage() : QImage::fromData(storedBytes);
    if (!stored.isNull()) {
        if (m_reply)
            m_reply->abort();
        // Forgetting the link lets the same one load again if the stored logo is later taken away.
        m_link.clear();
        m_image = stored;
        m_cover = true;
        update();
        return;
    }
    const QString trimmed = link.trimmed();
    // Also true after a failed load, so repeating the same link does not retry it.
    if (trimmed == m_link && !trimmed.isEmpty())
        return; // already shown or loading
    // Set before the abort below, because `abort` emits `finished` and the old handler must
    // already see a different link.
    m_link = trimmed;
    m_image = {};
    m_cover = false;
    if (m_reply)
        m_reply->abort();
    if (!trimmed.isEmpty())
        load(trimmed);
    update();
}

bool BrandLogo::isLoading() const
{
    return m_reply && m_reply->isRunning();
}

void BrandLogo::load(const QString &link)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(link)));
    m_reply = reply;
    // With `this` as context the handler is dropped if the widget goes first. It captures its own
    // reply because `m_reply` may point to a newer one by then.
    connect(reply, &QNetworkReply::finished, this, [this, reply, link] {
        reply->deleteLater();
        if (link != m_link || reply->error() != QNetworkReply::NoError)
            return; // a failed link keeps the transparent placeholder
        m_image = QImage::fromData(reply->readAll());
        m_cover = false;
        update();
    });
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(clip);
    const QSizeF box = size();
    // In a 40 pixel square, a 200x100 image covers as 80x40 from x = -20, with the sides clipped,
    // or fits as 40x20 from y = 10.
    QSizeF drawn = QSizeF(m_image.size()).scaled(box, m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    if (!m_cover && (m_image.width() <= box.width() && m_image.height() <= box.height()))
        drawn = m_image.size(); // scaled down to fit, never up
    const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter.drawImage(target, m_image);
}

} // namespace kestrel
