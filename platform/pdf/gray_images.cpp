#include "platform/pdf/gray_images.h"

#include <QPainter>

#include <algorithm>

namespace kestrel::pdf {

namespace {

thread_local GrayImages *t_active = nullptr;

// A marker is a 3 x 1 picture: two pixels of tag, one holding the picture's number.
constexpr uchar kTag[6] = {'K', 'G', 'R', 'A', 'Y', '!'};

QImage marker(int number)
{
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(kTag[0], kTag[1], kTag[2]));
    image.setPixel(1, 0, qRgb(kTag[3], kTag[4], kTag[5]));
    image.setPixel(2, 0, qRgb((number >> 16) & 0xff, (number >> 8) & 0xff, number & 0xff));
    return image;
}

// The picture number a marker's deflated stream holds, or -1.
int markerNumber(const QByteArray &stream)
{
    // qUncompress wants the expected size in front, big-endian.
    QByteArray framed("\0\0\0\x09", 4);
    framed += stream;
    const QByteArray raw = qUncompress(framed);
    if (raw.size() != 9 || !std::equal(kTag, kTag + 6, reinterpret_cast<const uchar *>(raw.constData())))
        return -1;
    const auto *n = reinterpret_cast<const uchar *>(raw.constData()) + 6;
    return (n[0] << 16) | (n[1] << 8) | n[2];
}

// After `delta` bytes were put in at `from`: adds it to every cross-reference offset past `from` and
// to the table's own position.
bool shiftOffsets(QByteArray &pdf, qsizetype from, qsizetype delta)
{
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    if (start < 0)
        return false;
    const qsizetype numberAt = start + 10;
    const qsizetype numberEnd = pdf.indexOf('\n', numberAt);
    bool ok = false;
    const qlonglong was = pdf.mid(numberAt, numberEnd - numberAt).trimmed().toLongLong(&ok);
    const qlonglong table = was + delta;
    if (!ok || was <= from || !pdf.mid(table, 5).startsWith("xref\n"))
        return false;
    qsizetype at = pdf.indexOf('\n', table + 5);
    const QList<QByteArray> head = pdf.mid(table + 5, at - table - 5).split(' ');
    if (head.size() != 2)
        return false;
    const qlonglong count = head[1].toLongLong(&ok);
    if (!ok)
        return false;
    ++at;
    // Entries are "oooooooooo ggggg n \n", 20 bytes each.
    for (qlonglong i = 0; i < count; ++i, at += 20) {
        if (pdf.at(at + 17) != 'n')
            continue;
        const qlonglong offset = pdf.mid(at, 10).toLongLong(&ok);
        if (ok && offset > from)
            pdf.replace(at, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
    }
    const QByteArray moved = QByteArray::number(table) + ' ';
    pdf.replace(numberAt, numberEnd - numberAt, moved);
    return true;
}

} // namespace

QByteArray grayPixels(const QImage &picture)
{
    if (picture.isNull())
        return {};
    if (picture.format() == QImage::Format_Grayscale8) {
        QByteArray pixels;
        pixels.reserve(qsizetype(picture.width()) * picture.height());
        for (int y = 0; y < picture.height(); ++y)
            pixels.append(reinterpret_cast<const char *>(picture.constScanLine(y)), picture.width());
        return pixels;
    }
    const QImage rgb = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32)
                                                 : picture.convertToFormat(QImage::Format_RGB32);
    const bool opaque = !rgb.hasAlphaChannel();
    QByteArray pixels(qsizetype(rgb.width()) * rgb.height(), Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(pixels.data());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = line[x];
            const int red = qRed(pixel);
            if (red != qGreen(pixel) || red != qBlue(pixel) || (!opaque && qAlpha(pixel) != 255))
                return {};
            *out++ = uchar(red);
        }
    }
    return pixels;
}

GrayImages::GrayImages(const QPaintDevice *device) : m_device(device), m_outer(t_active)
{
    t_active = this;
}

GrayImages::~GrayImages()
{
    if (m_active)
        t_active = m_outer;
}

void GrayImages::draw(QPainter &painter, const QRectF &target, QSize size, const QByteArray &pixels)
{
    GrayImages *active = t_active;
    painter.save();
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    if (active && painter.device() == active->m_device) {
        // The same picture drawn again (on each page) reuses its marker, so the file holds it once.
        auto same = std::find_if(active->m_pictures.cbegin(), active->m_pictures.cend(), [&](const Picture &p) {
            return p.size == size && p.pixels.constData() == pixels.constData();
        });
        if (same == active->m_pictures.cend()) {
            active->m_pictures.append(Picture{size, pixels, marker(int(active->m_pictures.size()))});
            same = active->m_pictures.cend() - 1;
        }
        // A PDF picture fills the rectangle it is drawn in whatever its pixel count.
        painter.drawImage(target, same->marker);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), size.width(), size.height(),
                           size.width(), QImage::Format_Grayscale8);
        painter.drawImage(target, image);
    }
    painter.restore();
}

bool GrayImages::finish(QByteArray &pdf)
{
    if (m_active) {
        t_active = m_outer;
        m_active = false;
    }
    if (m_pictures.isEmpty())
        return true;
    struct Found {
        qsizetype begin; // the object's "<<"
        qsizetype end;   // past its "endstream"
        int number;
    };
    QList<Found> found;
    static const QByteArray kImage("/Subtype /Image\n/Width 3\n/Height 1\n");
    for (qsizetype at = pdf.indexOf(kImage); at >= 0; at = pdf.indexOf(kImage, at + 1)) {
        const qsizetype begin = pdf.lastIndexOf("<<\n", at);
        const qsizetype data = pdf.indexOf(">>\nstream\n", at);
        if (begin < 0 || data < 0)
            return false;
        const qsizetype dataBegin = data + 10;
        const qsizetype dataEnd = pdf.indexOf("\nendstream", dataBegin);
        if (dataEnd < 0)
            return false;
        const int number = markerNumber(pdf.mid(dataBegin, dataEnd - dataBegin));
        if (number >= 0 && number < m_pictures.size())
            found.append(Found{begin, dataEnd + 10, number});
    }
    if (found.size() != m_pictures.size())
        return false;
    QByteArray out = pdf;
    // From the last to the first, so the places still to change keep their offsets.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const Picture &picture = m_pictures[it->number];
        // Speed over size: the grey channel at the fastest level is still smaller than the
        // writer's three channels at its default.
        const QByteArray packed = qCompress(picture.pixels, 1).mid(4);
        QByteArray object = "<<\n/Type /XObject\n/Subtype /Image\n/Width " + QByteArray::number(picture.size.width())
            + "\n/Height " + QByteArray::number(picture.size.height())
            + "\n/BitsPerComponent 8\n/ColorSpace /DeviceGray\n/Length " + QByteArray::number(packed.size())
            + "\n/Filter /FlateDecode\n>>\nstream\n" + packed + "\nendstream";
        const qsizetype delta = object.size() - (it->end - it->begin);
        out.replace(it->begin, it->end - it->begin, object);
        if (!shiftOffsets(out, it->begin, delta))
            return false;
    }
    pdf = std::move(out);
    return true;
}

} // namespace kestrel::pdf
