/*
 * Turns an API request into an UploadBody, taking the file and its properties either from a parsed
 * multipart form or from the raw body and its headers. Both routes pass text through the same
 * helpers, so content type, cache control and metadata obey one set of rules whichever way they
 * arrive. Input that breaks a rule leaves as a thrown StorageError, so a caller never receives a
 * half-filled upload.
 */
#include "backend/server/storage/upload_body.h"
#include "backend/server/core/nul_text.h"

#include "backend/server/storage/multipart_form.h"
#include "backend/server/storage/storage_error.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace kestrel::backend {

namespace {

const QByteArray kDefaultContentType = "application/octet-stream";

// Stored values are replayed as response headers, so nothing that could end a header gets in.
bool isSafeHeaderValue(const QByteArray &value)
{
    if (value.size() > 256)
        return false;
    for (const char c : value) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control
        // character; the cast lets UTF-8 text through.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

QByteArray checkedHeaderValue(const QByteArray &value, const char *what)
{
    // Trimming comes first, so a line break at the end is dropped, while one inside the value is
    // refused.
    const QByteArray trimmed = value.trimmed();
    if (!isSafeHeaderValue(trimmed))
        throw StorageError::invalidInput(QStringLiteral("invalid %1").arg(QLatin1String(what)));
    return trimmed;
}

// `3600` (the multipart field) becomes `max-age=3600`; a header value is kept as sent.
QByteArray normalizeCacheControl(const QByteArray &value)
{
    const QByteArray trimmed = checkedHeaderValue(value, "cache control");
    if (trimmed.isEmpty())
        return "no-cache";
    bool isNumber = false;
    // Only the flag matters: `3600` parses and gets the prefix, `max-age=60` does not and passes
    // through.
    trimmed.toLongLong(&isNumber);
    return isNumber ? "max-age=" + trimmed : trimmed;
}

QJsonObject parseMetadata(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON is not enough: `[1]` parses but is refused, and so is empty text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StorageError::invalidInput(QStringLiteral("metadata must be a JSON object"));
    if (holdsNul(QJsonValue(document.object())))
        throw StorageError::invalidInput(QStringLiteral("metadata holds a NUL character"));
    return document.object();
}

} // namespace

QByteArray UploadBody::md5() const
{
    return spool ? spool->md5() : QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

UploadBody UploadBody::fromRequest(const ApiRequest &request)
{
    // Exactly 52,428,800 bytes still pass. The check precedes any parsing and counts the whole
    // body, form framing included.
    if (request.body.size() > kMaxBytes || (request.spool && request.spool->size() > kMaxBytes))
        throw StorageError::payloadTooLarge();
    UploadBody upload;
    const QByteArray contentType = request.header("content-type");
    // Only a body held in memory is parsed as a form; a spooled one takes the other branch
    // whatever its content type.
    if (MultipartForm::isMultipart(contentType) && !request.spool) {
        QString error;
        const auto form = MultipartForm::parse(contentType, request.body, &error);
        if (!form)
            throw StorageError::invalidInput(error);
        const MultipartForm::Part *file = form->firstFile();
        if (!file)
            throw StorageError::invalidInput(QStringLiteral("the multipart body holds no file"));
        upload.bytes = file->data;
        // The form's own field wins over the type given with the file part. A field that is
        // present but empty ends up as the default type, not the part's.
        upload.contentType = checkedHeaderValue(form->field(QStringLiteral("contentType")).value_or(file->contentType),
                                                "content type");
        upload.cacheControl = normalizeCacheControl(form->field(QStringLiteral("cacheControl")).value_or(QByteArray()));
        if (const auto metadata = form->field(QStringLiteral("metadata")))
            upload.userMetadata = parseMetadata(*metadata);
    } else {
        upload.bytes = request.body;
        upload.spool = request.spool;
        upload.contentType = checkedHeaderValue(contentType, "content type");
        upload.cacheControl = normalizeCacheControl(request.header("cache-control"));
        if (request.hasHeader("x-metadata")) {
            // Without the abort option Qt would skip invalid characters and decode the rest.
            const auto decoded = QByteArray::fromBase64Encoding(request.header("x-metadata").trimmed(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw StorageError::invalidInput(QStringLiteral("x-metadata must be base64 encoded JSON"));
            upload.userMetadata = parseMetadata(*decoded);
        }
    }
    if (upload.contentType.isEmpty())
        upload.contentType = kDefaultContentType;
    return upload;
}

} // namespace kestrel::backend
