/*
 * Turns the bytes of a picture into a square PNG, and reports a failure to decode or to encode
 * with the same exception text.
 */
#include "app/home/settings/logo_image.h"

#include "app/core/app_exception.h"

#include <QBuffer>
#include <QImage>

namespace kestrel {

namespace {

constexpr int kMaxSide = 800;

} // namespace

QByteArray prepareLogoBytes(const QByteArray &bytes)
{
    const QImage picture = QImage::fromData(bytes);
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        throw AppException(QStringLiteral("This file is not a readable image."));
    const int side = std::min(picture.width(), picture.height());
    // A 1200 by 900 picture gives a side of 900, cut out from x = 150, and is then scaled to 800;
    // a smaller square is not enlarged.
    QImage square = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
    if (side > kMaxSide)
        square = square.scaled(kMaxSide, kMaxSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!square.save(&out, "PNG"))
        throw AppException(QStringLiteral("This file is not a readable image."));
    return png;
}

} // namespace kestrel
