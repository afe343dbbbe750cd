/*
 * Builds the HTTP answer to a download from an object's stored metadata and, for a GET, its bytes.
 * build sets the descriptive headers first, so the 200, 206 and 304 answers share them. It then
 * tries the ETag, then a Range header, and otherwise sends the whole body; the order decides which
 * answer wins when a request carries both headers. When no bytes are given, the 200 and 206 paths
 * state a content-length in place of a body.
 */
#include "backend/server/storage/download_response.h"

#include "backend/server/storage/storage_error.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

#include <limits>

namespace kestrel::backend {

namespace {

// Both ends are inclusive offsets into the body, so a range covers last - first + 1 bytes.
struct ByteRange {
    qint64 first = 0;
    qint64 last = 0;
};

// A position of a range: decimal digits only. One past 64 bits is clamped to the largest, since
// any such position lies past every body anyway.
std::optional<qint64> position(const QByteArray &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // The test runs before the multiplication, so the sum cannot overflow. Once clamped, the
        // value fails this test for each further digit too and stays at the maximum.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            value = std::numeric_limits<qint64>::max();
        else
            value = value * 10 + digit;
    }
    return value;
}

// One range of the form bytes=a-b, bytes=a- or bytes=-n; nothing for anything else (served whole).
// Sets unsatisfiable when the range is well formed but outside the body.
std::optional<ByteRange> parseRange(const QByteArray &header, qint64 size, bool *unsatisfiable)
{
    *unsatisfiable = false;
    const QByteArray value = header.trimmed();
    // A comma means several ranges; those are not split up, and the request gets the whole body.
    if (!value.startsWith("bytes=") || value.contains(','))
        return std::nullopt;
    const QByteArray spec = value.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray firstText = spec.left(dash).trimmed();
    const QByteArray lastText = spec.mid(dash + 1).trimmed();
    ByteRange range;
    if (firstText.isEmpty()) {
        const std::optional<qint64> parsedSuffix = position(lastText);
        if (!parsedSuffix)
            return std::nullopt;
        const qint64 suffix = *parsedSuffix;
        // Neither a suffix of no bytes nor an empty body has a last byte to name; for size 0 the
        // end below would come out as -1.
        if (suffix == 0 || size == 0) {
            *unsatisfiable = true;
            return std::nullopt;
        }
        // For a body of 100 bytes, bytes=-30 gives 70 to 99, and bytes=-500 is cut to 0 to 99.
        range.first = qMax<qint64>(0, size - suffix);
        range.last = size - 1;
        return range;
    }
    const std::optional<qint64> first = position(firstText);
    // An open end becomes the largest position and is cut to the body's last byte further down.
    const std::optional<qint64> last = lastText.isEmpty() ? std::numeric_limits<qint64>::max() : position(lastText);
    // A reversed range such as bytes=5-2 counts as malformed, not as unsatisfiable, so it leads to
    // the whole body and not to a 416.
    if (!first || !last || *last < *first)
        return std::nullopt;
    range.first = *first;
    range.last = *last;
    // With 100 bytes, bytes=100- starts past the end and is unsatisfiable, while bytes=90-200 is
    // cut to 90 to 99.
    if (range.first >= size) {
        *unsatisfiable = true;
        return std::nullopt;
    }
    range.last = qMin(range.last, size - 1);
    return range;
}

} // namespace

QByteArray DownloadResponse::httpDate(const QString &isoTimestamp)
{
    // An unreadable or missing timestamp gives an empty result, and build then leaves out
    // last-modified. The C locale keeps day and month names in English whatever the server's
    // locale.
    const QDateTime time = QDateTime::fromString(isoTimestamp, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QByteArray DownloadResponse::attachmentHeader(const QString &fileName)
{
    // Percent-encoding leaves only ASCII letters, digits and a few marks, so quotes, line breaks
    // and non-ASCII text cannot break up the header; é becomes %C3%A9.
    return "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
}

ApiResponse DownloadResponse::build(const ApiRequest &request, const QJsonObject &metadata, const QString &objectName,
                                    const std::optional<QByteArray> &bytes)
{
    const QByteArray eTag = metadata.value(QStringLiteral("eTag")).toString().toUtf8();
    // The real byte count wins when the body is at hand; the size in the metadata is used only
    // without it, and a missing one counts as 0.
    const qint64 size = bytes ? bytes->size() : static_cast<qint64>(metadata.value(QStringLiteral("size")).toDouble());

    ApiResponse response = ApiResponse::empty(200);
    response.withHeader("content-type",
                        metadata.value(QStringLiteral("mimetype")).toString(QStringLiteral("application/octet-stream")).toUtf8());
    response.withHeader("cache-control",
                        metadata.value(QStringLiteral("cacheControl")).toString(QStringLiteral("no-cache")).toUtf8());
    if (!eTag.isEmpty())
        response.withHeader("etag", eTag);
    if (const QByteArray modified = httpDate(metadata.value(QStringLiteral("lastModified")).toString()); !modified.isEmpty())
        response.withHeader("last-modified", modified);
    response.withHeader("accept-ranges", "bytes");
    if (request.hasQuery(QStringLiteral("download"))) {
        const QString asName = request.queryValue(QStringLiteral("download"));
        // A bare ?download falls back to the last segment of the object's name: a/b/report.pdf is
        // offered as report.pdf.
        response.withHeader("content-disposition",
                            attachmentHeader(asName.isEmpty() ? objectName.section(QLatin1Char('/'), -1) : asName));
    }

    // Without the emptiness test, an object with no ETag would match an empty header value and be
    // answered with a 304.
    if (!eTag.isEmpty() && request.header("if-none-match").trimmed() == eTag) {
        response.status = 304;
        return response;
    }

    if (request.hasHeader("range")) {
        bool unsatisfiable = false;
        // No range and unsatisfiable still false means the header was not understood; control then
        // falls through to the full 200 below.
        if (const auto range = parseRange(request.header("range"), size, &unsatisfiable)) {
            response.status = 206;
            response.withHeader("content-range", QByteArray("bytes ") + QByteArray::number(range->first) + '-' +
                                                     QByteArray::number(range->last) + '/' + QByteArray::number(size));
            const qint64 length = range->last - range->first + 1;
            if (bytes)
                response.body = bytes->mid(range->first, length);
            else
                response.withHeader("content-length", QByteArray::number(length));
            return response;
        }
        if (unsatisfiable) {
            ApiResponse refused = StorageError::make(416, QStringLiteral("416"), QStringLiteral("InvalidRange"),
                                                     QStringLiteral("invalid_range"),
                                                     QStringLiteral("The requested range is not satisfiable"))
                                      .response();
            refused.withHeader("content-range", "bytes */" + QByteArray::number(size));
            return refused;
        }
    }

    if (bytes)
        response.body = *bytes;
    else
        response.withHeader("content-length", QByteArray::number(size));
    return response;
}

} // namespace kestrel::backend
