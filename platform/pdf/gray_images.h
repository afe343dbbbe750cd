#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>

class QPaintDevice;
class QPainter;

namespace kestrel::pdf {

// The pixels of an opaque picture whose every pixel is grey, one byte each, row by row; empty for
// any other picture.
QByteArray grayPixels(const QImage &picture);

// The PDF writer stores every lossless picture as three colour channels and deflates them at its
// default level, which made grey line art (a signature) most of a page's cost. While a GrayImages
// is active for a device, a grey picture is drawn there as a small marker picture, and finish()
// puts the picture in each marker's place as one grey channel: the same pixels, a third of the
// bytes to compress. Painting on any other device draws the picture as it is.
class GrayImages {
public:
    explicit GrayImages(const QPaintDevice *device);
    ~GrayImages();
    GrayImages(const GrayImages &) = delete;
    GrayImages &operator=(const GrayImages &) = delete;

    // Draws `pixels` (from grayPixels) of a `size` picture into `target`, as a marker where a
    // GrayImages is active for the painter's device, else as an image.
    static void draw(QPainter &painter, const QRectF &target, QSize size, const QByteArray &pixels);

    // Stops taking pictures and rewrites the finished file `pdf` with them. False when a marker is
    // not found, which leaves the file as it was.
    bool finish(QByteArray &pdf);

private:
    struct Picture {
        QSize size;
        QByteArray pixels;
        QImage marker;
    };
    const QPaintDevice *m_device;
    GrayImages *m_outer;
    QList<Picture> m_pictures;
    bool m_active = true;
};

} // namespace kestrel::pdf
