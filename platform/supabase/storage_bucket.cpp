/*
 * Turns object operations on one bucket into HTTP calls under /storage/v1 and reads the answers
 * back into values. The request methods build an HttpCall and pass it to a helper coroutine such
 * as storeObject() or fetchObjects(). Those go through sendChecked(), which throws a
 * StorageException for a failed answer, and the JSON ones then through jsonOf(). The helpers own
 * their arguments and take the gateway by pointer, so the gateway must outlive the task while the
 * bucket need not. getPublicUrl() builds its text locally.
 */
#include "platform/supabase/storage_bucket.h"

#include "platform/supabase/storage_object_path.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::supabase {

namespace {

const QString kStoragePrefix = QStringLiteral("/storage/v1");

// Error codes may come as text or as a number: "409" and 409 both give "409". Other kinds give an
// empty string, which lets the caller try its next source.
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

// The official client's reading of an error body: the logical status rides in `statusCode`
// because hosted storage answers 400 for nearly everything.
StorageException storageErrorFrom(const HttpAnswer &answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // A body that is no JSON object, such as an HTML page, still gives a usable exception: with
    // status 502 the message is "HTTP 502 error" and the code "502".
    if (!document.isObject())
        return StorageException(QStringLiteral("HTTP %1 error").arg(answer.status), answer.status,
                                QString::number(answer.status));
    const QJsonObject body = document.object();
    QString message;
    // The first key holding a string wins. If that string is empty, the search moves on to the
    // fallbacks below, not to the next key.
    for (const char *key : {"msg", "message", "error_description", "error"}) {
        if (body.value(QLatin1String(key)).isString()) {
            message = body.value(QLatin1String(key)).toString();
            break;
        }
    }
    // `error` may itself be an object with the text inside; for any other kind toObject() is empty
    // and the message stays empty.
    if (message.isEmpty())
        message = body.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
    if (message.isEmpty())
        message = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    // With HTTP 400 and {"statusCode":"409","error":"Duplicate","message":"Already there"}, the
    // exception carries status 400, code "409" and details "Duplicate".
    QString code = textOf(body.value(QLatin1String("statusCode")));
    if (code.isEmpty())
        code = textOf(body.value(QLatin1String("code")));
    if (code.isEmpty())
        code = QString::number(answer.status);
    return StorageException(message, answer.status, code, body.value(QLatin1String("error")).toString());
}

QCoro::Task<HttpAnswer> sendChecked(HttpGateway *gateway, HttpCall call)
{
    HttpAnswer answer = co_await gateway->send(std::move(call));
    if (!answer.ok())
        throw storageErrorFrom(answer);
    co_return answer;
}

QJsonDocument jsonOf(const HttpAnswer &answer)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    // Checked apart from the HTTP status: an answer that is ok() can still have an empty or cut
    // body, which would otherwise read as an empty object or list.
    if (error.error != QJsonParseError::NoError)
        throw StorageException(QStringLiteral("The storage answer is not JSON: %1").arg(error.errorString()),
                               answer.status);
    return document;
}

QCoro::Task<UploadResult> storeObject(HttpGateway *gateway, HttpCall call, QString path)
{
    // A missing `Id` or `Key` gives an empty field rather than an exception; the path is the one
    // passed in, not read from the answer.
    const QJsonObject body = jsonOf(co_await sendChecked(gateway, std::move(call))).object();
    co_return UploadResult{path, body.value(QLatin1String("Id")).toString(),
                           body.value(QLatin1String("Key")).toString()};
}

QCoro::Task<QList<FileObject>> fetchObjects(HttpGateway *gateway, HttpCall call)
{
    // Valid JSON that is not an array gives an empty list.
    const QJsonArray rows = jsonOf(co_await sendChecked(gateway, std::move(call))).array();
    QList<FileObject> objects;
    objects.reserve(rows.size());
    for (const QJsonValue &row : rows)
        objects.append(FileObject::fromJson(row.toObject()));
    co_return objects;
}

QCoro::Task<QByteArray> fetchBytes(HttpGateway *gateway, HttpCall call)
{
    co_return (co_await sendChecked(gateway, std::move(call))).body;
}

QCoro::Task<QString> fetchSignedUrl(HttpGateway *gateway, HttpCall call, QString storageBase)
{
    const QString signedPath = jsonOf(co_await sendChecked(gateway, std::move(call)))
                                   .object()
                                   .value(QLatin1String("signedURL"))
                                   .toString();
    // An empty path would otherwise be joined to the base and returned as a link that names no
    // object.
    if (signedPath.isEmpty())
        throw StorageException(QStringLiteral("The storage answer has no signed URL."));
    co_return storage_path::signedLink(storageBase, signedPath);
}

HttpCall jsonCall(QByteArray method, QString path, const QJsonObject &body, std::chrono::milliseconds timeout)
{
    HttpCall call;
    call.method = std::move(method);
    call.path = std::move(path);
    call.headers = {{"Content-Type", "application/json"}};
    call.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    call.timeout = timeout;
    return call;
}

} // namespace

StorageBucket::StorageBucket(HttpGateway &gateway, QString bucketId, std::chrono::milliseconds timeout)
    : m_gateway(&gateway)
    , m_bucketId(std::move(bucketId))
    , m_timeout(timeout)
{
}

QString StorageBucket::bucketPath(const QString &route) const
{
    return kStoragePrefix + route + storage_path::encode(m_bucketId);
}

QString StorageBucket::objectPath(const QString &route, const QString &path) const
{
    // The route brings its own closing slash: "/object/" with bucket "docs" and path "a b.txt"
    // gives "/storage/v1/object/docs/a%20b.txt".
    return bucketPath(route) + QLatin1Char('/') + storage_path::encode(path);
}

QCoro::Task<UploadResult> StorageBucket::upload(const QString &path, const QByteArray &bytes,
                                                const FileOptions &options) const
{
    return store("POST", path, bytes, options);
}

QCoro::Task<UploadResult> StorageBucket::update(const QString &path, const QByteArray &bytes,
                                                const FileOptions &options) const
{
    return store("PUT", path, bytes, options);
}

QCoro::Task<UploadResult> StorageBucket::store(const QByteArray &method, const QString &path, const QByteArray &bytes,
                                               const FileOptions &options) const
{
    // Cleaned once, so that the request and UploadResult::path name the same object: "/a//b.txt"
    // becomes "a/b.txt" for both.
    const QString cleanPath = storage_path::withoutEmptyFolders(path);
    HttpCall call;
    call.method = method;
    call.path = objectPath(QStringLiteral("/object/"), cleanPath);
    call.headers = {{"content-type", options.contentType.toUtf8()},
                    {"cache-control", "max-age=" + QByteArray::number(options.cacheControl)}};
    if (method == "POST")
        call.headers.emplaceBack("x-upsert", options.upsert ? "true" : "false");
    call.body = bytes;
    call.sendBody = true;
    call.timeout = m_timeout;
    // store() is no coroutine: it runs up to here at once, so its reference parameters are read
    // while the caller's values still exist.
    return storeObject(m_gateway, std::move(call), cleanPath);
}

QCoro::Task<QList<FileObject>> StorageBucket::remove(const QStringList &paths) const
{
    // The paths travel in the body as given, without slash clean-up or percent-encoding; the URL
    // names just the bucket.
    const QJsonObject body{{QStringLiteral("prefixes"), QJsonArray::fromStringList(paths)}};
    return fetchObjects(m_gateway, jsonCall("DELETE", bucketPath(QStringLiteral("/object/")), body, m_timeout));
}

QCoro::Task<QList<FileObject>> StorageBucket::list(const QString &prefix, const SearchOptions &options) const
{
    QJsonObject body{{QStringLiteral("limit"), options.limit},
                     {QStringLiteral("offset"), options.offset},
                     {QStringLiteral("sortBy"), QJsonObject{{QStringLiteral("column"), options.sortBy.column},
                                                            {QStringLiteral("order"), options.sortBy.order}}},
                     {QStringLiteral("prefix"), prefix}};
    if (!options.search.isEmpty())
        body.insert(QStringLiteral("search"), options.search);
    return fetchObjects(m_gateway, jsonCall("POST", bucketPath(QStringLiteral("/object/list/")), body, m_timeout));
}

QCoro::Task<QByteArray> StorageBucket::download(const QString &path) const
{
    HttpCall call;
    call.path = objectPath(QStringLiteral("/object/"), storage_path::withoutLeadingSlashes(path));
    call.timeout = m_timeout;
    return fetchBytes(m_gateway, std::move(call));
}

QCoro::Task<QString> StorageBucket::createSignedUrl(const QString &path, int expiresInSeconds) const
{
    const QString route = objectPath(QStringLiteral("/object/sign/"), storage_path::withoutLeadingSlashes(path));
    const QJsonObject body{{QStringLiteral("expiresIn"), expiresInSeconds}};
    const QString storageBase = m_gateway->projectUrl() + kStoragePrefix;
    return fetchSignedUrl(m_gateway, jsonCall("POST", route, body, m_timeout), storageBase);
}

QString StorageBucket::getPublicUrl(const QString &path) const
{
    // Joined raw and encoded once as a whole; objectPath() would encode the path first, and a
    // space would end up as %2520.
    return storage_path::encodeUri(m_gateway->projectUrl() + kStoragePrefix + QStringLiteral("/object/public/") +
                                   m_bucketId + QLatin1Char('/') + storage_path::withoutLeadingSlashes(path));
}

} // namespace kestrel::supabase
