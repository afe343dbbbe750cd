#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace kestrel::test {

// A picture object of a PDF file, its pixels inflated: one byte a pixel for DeviceGray, three for
// DeviceRGB. `pixels` is empty when the stream is not deflated.
struct PdfPicture {
    int width = 0;
    int height = 0;
    QByteArray colorSpace;
    QByteArray pixels;
};

// Every picture object in the file, in file order.
inline QList<PdfPicture> pdfPictures(const QByteArray &pdf)
{
    static const QRegularExpression head(
        QStringLiteral("/Subtype /Image\\n/Width (\\d+)\\n/Height (\\d+)\\n/BitsPerComponent 8\\n"
                       "/ColorSpace /(\\w+)\\n(?:[^>]*\\n)?/Length (\\d+)( 0 R)?\\n((?:/[^\\n]*\\n)*)>>\\nstream\\n"));
    QList<PdfPicture> pictures;
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = head.globalMatch(latin); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        PdfPicture picture{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toLatin1(), {}};
        qsizetype length = m.captured(4).toLongLong();
        if (!m.captured(5).isEmpty()) {
            // An indirect length: "<n> 0 obj\n<length>\nendobj".
            const QByteArray object = "\n" + m.captured(4).toLatin1() + " 0 obj\n";
            const qsizetype at = pdf.indexOf(object);
            length = at < 0 ? 0 : pdf.mid(at + object.size(), pdf.indexOf('\n', at + object.size()) - at - object.size()).toLongLong();
        }
        if (m.captured(6).contains(QStringLiteral("/FlateDecode"))) {
            const int channels = picture.colorSpace == "DeviceGray" ? 1 : 3;
            const qsizetype size = qsizetype(picture.width) * picture.height * channels;
            QByteArray framed(4, '\0');
            for (int i = 0; i < 4; ++i)
                framed[i] = char((size >> (8 * (3 - i))) & 0xff);
            picture.pixels = qUncompress(framed + pdf.mid(m.capturedEnd(), length));
        }
        pictures.append(picture);
    }
    return pictures;
}

// The cross-reference entries that do not point at the start of their object, as "<n>@<offset>".
inline QStringList pdfMisplacedObjects(const QByteArray &pdf)
{
    QStringList wrong;
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    const qsizetype table = pdf.mid(start + 10, pdf.indexOf('\n', start + 10) - start - 10).trimmed().toLongLong();
    if (!pdf.mid(table).startsWith("xref\n"))
        return {QStringLiteral("table@%1").arg(table)};
    qsizetype at = pdf.indexOf('\n', table + 5);
    const int count = pdf.mid(table + 5, at - table - 5).split(' ').value(1).toInt();
    ++at;
    for (int i = 0; i < count; ++i, at += 20) {
        if (pdf.at(at + 17) != 'n')
            continue;
        const qsizetype offset = pdf.mid(at, 10).toLongLong();
        if (!pdf.mid(offset).startsWith(QByteArray::number(i) + " 0 obj"))
            wrong << QStringLiteral("%1@%2").arg(i).arg(offset);
    }
    return wrong;
}

} // namespace kestrel::test
