/*
 * Turns stored signature text into bytes by one of three routes: bare Base64, a data link marked
 * ";base64", or a percent-encoded data link.
 */
#include "app/core/signature_bytes.h"

namespace kestrel {

namespace {

std::optional<QByteArray> fromBase64(QByteArray text)
{
    text.replace(' ', QByteArray()).replace('\n', QByteArray()).replace('\r', QByteArray()).replace('\t', QByteArray());
    // Without the abort option Qt skips characters outside the alphabet, and damaged text would
    // decode to wrong bytes.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

std::optional<QByteArray> signatureBytes(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return fromBase64(text.toLatin1());
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    // 5 is the length of "data:". In "data:image/png;base64,AAAA" the comma is at 21, so the
    // header is the 16 characters "image/png;base64".
    const QString header = text.mid(5, comma - 5);
    const QString body = text.mid(comma + 1);
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return fromBase64(body.toLatin1());
    // A data link without ";base64" carries its bytes percent-encoded.
    QByteArray bytes = QByteArray::fromPercentEncoding(body.toLatin1());
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace kestrel
