/*
 * Serves the object routes: upload, download, listing, info, signing and removal. handle() splits
 * the path into route, bucket and name and picks one method, which checks its input, runs
 * ObjectRepository calls in a transaction and moves bodies through the file store. The row decides
 * which body is current, since a body is found by bucket, object id and version. A new body is
 * therefore in place before its row commits, and an old one goes only afterwards. bodyPlan()
 * judges a request before its body arrives and must agree with handle() on what an upload is.
 * Refusals are thrown as HttpError.
 */
#include "backend/server/core/caller.h"
#include "backend/server/core/nul_text.h"
#include "backend/server/core/service.h"
#include "backend/server/db/caller_transaction.h"
#include "backend/server/db/pg_error.h"
#include "backend/server/storage/download_response.h"
#include "backend/server/storage/list_request.h"
#include "backend/server/storage/multipart_form.h"
#include "backend/server/storage/object_file_store.h"
#include "backend/server/storage/object_name.h"
#include "backend/server/storage/object_repository.h"
#include "backend/server/storage/signed_url.h"
#include "backend/server/storage/storage_error.h"
#include "backend/server/storage/upload_body.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace kestrel::backend {

namespace {

// Ten years of 365 days, 315,360,000 seconds.
constexpr qint64 kMaxSignedSeconds = 10LL * 365 * 24 * 3600;
// Bounds the names in one request to sign or remove, and so the size of the array handed to SQL.
constexpr int kMaxPathsPerRequest = 1000;

const QString kNoAccess = QStringLiteral("Either the object does not exist or you do not have access to it");

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The bucket and the object name of `{bucket}/{name}`; the name is empty when only a bucket is given.
std::pair<QString, QString> splitBucket(const QString &path)
{
    // Only the first slash separates, so object names may hold more: "photos/a/b.png" gives
    // "photos" and "a/b.png". Both "photos" and "photos/" give an empty name.
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {path, QString()};
    return {path.left(slash), path.mid(slash + 1)};
}

// A malformed bucket id gets the same answer as a bucket that does not exist. The id is returned
// so that callers can check and assign in one step.
QString checkedBucket(const QString &bucketId)
{
    if (!ObjectName::isValidBucketId(bucketId))
        throw StorageError::bucketNotFound();
    return bucketId;
}

QString checkedName(const QString &name)
{
    if (!ObjectName::problem(name).isEmpty())
        throw StorageError::invalidKey(name);
    return name;
}

// Accepts only a JSON object; an array, an empty body or broken JSON is invalid input.
QJsonObject jsonBody(const ApiRequest &request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StorageError::invalidInput(QStringLiteral("the body must be a JSON object"));
    // PostgreSQL text cannot hold a NUL character, so a string with one is refused here, before it
    // can reach a statement.
    if (holdsNul(QJsonValue(document.object())))
        throw StorageError::invalidInput(QStringLiteral("a text in the body holds a NUL character"));
    return document.object();
}

QStringList stringList(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    // A missing key yields an undefined value, which is not an array and is refused along with
    // empty and oversized lists.
    if (!value.isArray() || value.toArray().isEmpty() || value.toArray().size() > kMaxPathsPerRequest)
        throw StorageError::invalidInput(QStringLiteral("%1 must be an array of 1 to %2 names").arg(key).arg(kMaxPathsPerRequest));
    QStringList names;
    for (const QJsonValue &item : value.toArray()) {
        // toString() would turn a number or null into an empty string without complaint, so the
        // type is tested first.
        if (!item.isString())
            throw StorageError::invalidInput(QStringLiteral("%1 must hold only strings").arg(key));
        names.append(item.toString());
    }
    return names;
}

qint64 expiresIn(const QJsonObject &body)
{
    const QJsonValue value = body.value(QStringLiteral("expiresIn"));
    // A missing or non-numeric value reads as 0 and is refused below. Fractions are cut after the
    // range test: 1.9 becomes 1, while 0.5 is refused.
    const double seconds = value.toDouble(0);
    if (!value.isDouble() || seconds < 1 || seconds > kMaxSignedSeconds)
        throw StorageError::invalidInput(QStringLiteral("expiresIn must be a number of seconds from 1 to %1").arg(kMaxSignedSeconds));
    return static_cast<qint64>(seconds);
}

bool mimeTypeAllowed(const QStringList &allowed, const QByteArray &contentType)
{
    // No configured types means that every type is accepted.
    if (allowed.isEmpty())
        return true;
    const QString type = QString::fromUtf8(contentType).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    for (const QString &pattern : allowed) {
        const QString lower = pattern.trimmed().toLower();
        if (lower == type || (lower.endsWith(QLatin1String("/*")) && type.startsWith(lower.chopped(1))))
            return true;
    }
    return false;
}

// Runs work against the database and turns what the database refuses into storage errors.
template<typename Work>
void asStorage(Work &&work)
{
    // Only PgError is translated. A storage error thrown inside the work, such as objectNotFound()
    // during an upload, passes through unchanged.
    try {
        work();
    } catch (const PgError &error) {
        StorageError::rethrowAsStorage(error);
    }
}

// The bucket and name of an upload (the route handle() takes for it), or nothing for another request.
std::optional<std::pair<QString, QString>> uploadTarget(const QByteArray &method, const QString &subPath)
{
    if ((method != "POST" && method != "PUT") || !subPath.startsWith(QLatin1String("/object/")))
        return std::nullopt;
    const QString rest = subPath.mid(8);
    // Mirrors the order of tests in handle(), and the two must change together. "sign/" is
    // reserved for every method but "list/" only for POST, so a PUT to list/a.txt is an upload to
    // a bucket called "list".
    if (rest.startsWith(QLatin1String("sign/")) || (method == "POST" && rest.startsWith(QLatin1String("list/"))))
        return std::nullopt;
    auto target = splitBucket(rest);
    if (target.second.isEmpty())
        return std::nullopt;
    return target;
}

// JSON bodies of the other endpoints (names to sign, list or remove).
constexpr qint64 kMaxRequestBody = 1024 * 1024;

// Between requests it holds only the context and the file store; the caller is resolved anew from
// each request.
class StorageService final : public Service {
public:
    explicit StorageService(ServerContext &context)
        : m_context(context)
        , m_files(context.options.storageDirectory)
    {
    }

    // Route words are tested before the path is read as a bucket, and most of them count only for
    // certain methods. GET info/a.txt asks for the info route, whereas DELETE info/a.txt removes
    // a.txt from a bucket called "info". An unknown route is returned as a response, while other
    // refusals leave as exceptions.
    ApiResponse handle(const ApiRequest &request, const QString &subPath) override
    {
        if (!subPath.startsWith(QLatin1String("/object/")))
            return routeNotFound();
        const QString rest = subPath.mid(8);
        const QByteArray &method = request.method;
        const bool read = method == "GET" || method == "HEAD";

        if (rest.startsWith(QLatin1String("sign/"))) {
            const auto [bucket, name] = splitBucket(rest.mid(5));
            if (read && !name.isEmpty())
                return signedDownload(request, bucket, name);
            // Without a name the paths to sign come from the body; with one, the URL names the
            // single object.
            if (method == "POST")
                return name.isEmpty() ? signMany(request, bucket) : signOne(request, bucket, name);
            return routeNotFound();
        }
        if (rest.startsWith(QLatin1String("public/")) && read) {
            const auto [bucket, name] = splitBucket(rest.mid(7));
            return publicDownload(request, bucket, name);
        }
        if (rest.startsWith(QLatin1String("list/")) && method == "POST")
            return list(request, rest.mid(5));
        if (rest.startsWith(QLatin1String("info/")) && read) {
            const auto [bucket, name] = splitBucket(rest.mid(5));
            return info(request, bucket, name);
        }
        if (rest.startsWith(QLatin1String("authenticated/")) && read) {
            const auto [bucket, name] = splitBucket(rest.mid(14));
            return download(request, bucket, name);
        }

        const auto [bucket, name] = splitBucket(rest);
        // A DELETE on a bare bucket path removes the names listed in the body; it does not remove
        // the bucket.
        if (method == "DELETE")
            return name.isEmpty() ? removeMany(request, bucket) : removeOne(request, bucket, name);
        if (name.isEmpty())
            return routeNotFound();
        if (read)
            return download(request, bucket, name);
        if (method == "POST" || method == "PUT")
            return upload(request, bucket, name);
        return routeNotFound();
    }

    // Uploads go to a file in the bucket's folder as they arrive; a request that would be refused
    // whatever it carries is answered before its body.
    BodyPlan bodyPlan(const ApiRequest &request, const QString &subPath) const override
    {
        BodyPlan plan;
        // This answer is set first so that every plan has one for a body over its limit.
        plan.tooLarge = StorageError::payloadTooLarge().response();
        const auto target = uploadTarget(request.method, subPath);
        if (!target) {
            plan.maxBytes = kMaxRequestBody;
            return plan;
        }
        plan.maxBytes = UploadBody::kMaxBytes;
        // A multipart request gets no spool and skips the early checks; upload() makes them once
        // the body is in.
        if (MultipartForm::isMultipart(request.header("content-type")))
            return plan;
        // These are the checks upload() starts with, in the same order, so a request is refused
        // with the same error either way. Their results are dropped because only the throw
        // matters.
        try {
            checkedBucket(target->first);
            checkedName(target->second);
            requireFileStore();
            callerOf(request);
            plan.spool = m_files.openSpool(target->first);
            if (!plan.spool)
                throw StorageError::internal(QStringLiteral("the object body could not be stored"));
        } catch (const HttpError &error) {
            // With a limit of 0 even one byte is too large, and the answer for too large is now
            // the refusal itself. The spool is dropped so that no body is collected for it.
            plan.maxBytes = 0;
            plan.tooLarge = error.response();
            plan.spool.reset();
        }
        return plan;
    }

private:
    static ApiResponse routeNotFound()
    {
        return StorageError::make(404, QStringLiteral("404"), QStringLiteral("NotFound"), QStringLiteral("Not Found"),
                                  QStringLiteral("Route not found"))
            .response();
    }

    // Returns a resolved caller or throws, so a plain call with the result ignored serves as the
    // check of the key and token. Time limits in the token are judged with the configured clock
    // skew, unlike those of signed links.
    Caller callerOf(const ApiRequest &request) const
    {
        const CallerResolution resolution = resolveCaller(request, m_context.jwtSecret, m_context.nowSeconds(), m_context.options.clockSkewSeconds);
        if (!resolution.ok())
            throw StorageError::fromCallerFailure(resolution);
        return resolution.caller;
    }

    // For what the hosted service looks up itself: bucket settings, and objects a signed link or a
    // public bucket already grants.
    static Caller serviceCaller()
    {
        // Use this only after something else has settled access, such as a public bucket or a
        // valid link, because the visitor's own role is not consulted after that.
        return Caller{QStringLiteral("service_role"), QJsonObject{{QStringLiteral("role"), QStringLiteral("service_role")}},
                      QByteArray(), false};
    }

    void requireFileStore() const
    {
        if (!m_files.isConfigured())
            throw StorageError::internal(QStringLiteral("object storage is not configured (--storage-dir)"));
    }

    // Looks the bucket up as the service role, so its limits apply to an upload even when the
    // uploader may not read the bucket row. The flag given to runAsCaller() is true where this
    // class only reads and false in upload() and removeNames().
    BucketRow bucketRow(const ApiRequest &request, const QString &bucketId) const
    {
        std::optional<BucketRow> bucket;
        asStorage([&] {
            runAsCaller(*m_context.pool, serviceCaller(), request, true,
                        [&](PgConnection &connection) { bucket = ObjectRepository::findBucket(connection, bucketId); });
        });
        if (!bucket)
            throw StorageError::bucketNotFound();
        return *bucket;
    }

    // Settles everything that needs no write first: names, caller, body, then the bucket's limits.
    // The row and the body are then written inside one transaction, and files left without a row
    // are cleared up after it.
    ApiResponse upload(const ApiRequest &request, const QString &bucketArg, const QString &nameArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        const QString name = checkedName(nameArg);
        requireFileStore();
        const Caller caller = callerOf(request);
        const UploadBody body = UploadBody::fromRequest(request);
        const BucketRow bucket = bucketRow(request, bucketId);
        // The limit is inclusive: with 5000, a body of 5000 bytes passes and one of 5001 is
        // refused.
        if (bucket.fileSizeLimit && body.size() > *bucket.fileSizeLimit)
            throw StorageError::payloadTooLarge();
        if (!mimeTypeAllowed(bucket.allowedMimeTypes, body.contentType))
            throw StorageError::make(400, QStringLiteral("415"), QStringLiteral("InvalidMimeType"),
                                     QStringLiteral("invalid_mime_type"),
                                     QStringLiteral("mime type %1 is not supported").arg(QString::fromUtf8(body.contentType)));

        // PUT needs an existing object, POST with x-upsert true replaces or creates, and plain
        // POST only creates.
        const bool replaceOnly = request.method == "PUT";
        const bool upsert = request.header("x-upsert").trimmed().toLower() == "true";
        NewObjectBody row;
        // A fresh version gives the new body a place of its own, so the old body stays readable
        // until the row changes over.
        row.version = newUuid();
        // Only a caller with a user token becomes the owner; otherwise the empty id is stored as
        // NULL.
        row.ownerId = caller.userToken ? caller.userId() : QString();
        row.userMetadata = body.userMetadata;
        row.metadata = QJsonObject{
            {QStringLiteral("eTag"),
             QStringLiteral("\"%1\"").arg(QString::fromLatin1(body.md5().toHex()))},
            {QStringLiteral("size"), body.size()},
            {QStringLiteral("mimetype"), QString::fromUtf8(body.contentType)},
            {QStringLiteral("cacheControl"), QString::fromUtf8(body.cacheControl)},
            {QStringLiteral("lastModified"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
            {QStringLiteral("contentLength"), body.size()},
            {QStringLiteral("httpStatusCode"), 200}};

        // These live outside the transaction because the clean-up on failure and the removal of
        // the old body both need them afterwards.
        QString objectId;
        QString oldVersion;
        bool written = false;
        try {
            asStorage([&] {
                runAsCaller(*m_context.pool, caller, request, false, [&](PgConnection &connection) {
                    std::optional<ObjectRow> existing;
                    // A plain POST skips the lookup and lets the insert collide, which comes back
                    // as Duplicate.
                    if (replaceOnly || upsert)
                        existing = ObjectRepository::findForUpdate(connection, bucketId, name);
                    if (existing) {
                        // The row could be found and locked but the policies kept the update from
                        // reaching it. Going on would store a body under a version no row names.
                        if (!ObjectRepository::update(connection, existing->id, row))
                            throw StorageError::accessDenied(QStringLiteral("new row violates row-level security policy"));
                        objectId = existing->id;
                        oldVersion = existing->version;
                    } else if (replaceOnly) {
                        throw StorageError::objectNotFound();
                    } else {
                        // The id is chosen here rather than by the database because the body is
                        // stored under it.
                        objectId = newUuid();
                        ObjectRepository::insert(connection, bucketId, name, objectId, row);
                    }
                    // The body is in place before the row that names it commits.
                    const bool stored = body.spool ? m_files.adopt(*body.spool, bucketId, objectId, row.version)
                                                   : m_files.write(bucketId, objectId, row.version, body.bytes);
                    // Throwing inside the work keeps the transaction from finishing normally, so
                    // no row should end up naming a body that was not stored.
                    if (!stored)
                        throw StorageError::internal(QStringLiteral("the object body could not be stored"));
                    // From here on a failure, such as one at commit, leaves a body that the
                    // handler below has to remove.
                    written = true;
                });
            });
        } catch (...) {
            // Removes only the new version. The previous body has not been touched yet, so the old
            // row still has its file.
            if (written)
                m_files.remove(bucketId, objectId, row.version);
            throw;
        }
        // Runs after the transaction has succeeded, when no current row names the old version. For
        // a new object oldVersion is empty and nothing is removed.
        if (!oldVersion.isEmpty() && oldVersion != row.version)
            m_files.remove(bucketId, objectId, oldVersion);
        return ApiResponse::json(200, QJsonObject{{QStringLiteral("Id"), objectId},
                                                  {QStringLiteral("Key"), bucketId + QLatin1Char('/') + name}});
    }

    // Reads a row (as whoever the caller is) and its body from disk; a body replaced between the two
    // reads is looked up once more.
    ApiResponse serveObject(const ApiRequest &request, const Caller &caller, const QString &bucketId, const QString &name)
    {
        requireFileStore();
        const bool head = request.method == "HEAD";
        // Suppose the row says version A, and an overwrite then commits version B and deletes A's
        // file. The read fails, and the second pass finds B. If the body is missing twice, the
        // answer is object not found.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::optional<ObjectRow> row;
            asStorage([&] {
                runAsCaller(*m_context.pool, caller, request, true,
                            [&](PgConnection &connection) { row = ObjectRepository::find(connection, bucketId, name); });
            });
            if (!row)
                throw StorageError::objectNotFound();
            // HEAD is answered from the row's metadata alone, so it does not notice a missing
            // body.
            if (head)
                return DownloadResponse::build(request, row->metadata, name, std::nullopt);
            if (const auto bytes = m_files.read(bucketId, row->id, row->version))
                return DownloadResponse::build(request, row->metadata, name, bytes);
        }
        throw StorageError::objectNotFound();
    }

    ApiResponse download(const ApiRequest &request, const QString &bucketArg, const QString &nameArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        const QString name = checkedName(nameArg);
        return serveObject(request, callerOf(request), bucketId, name);
    }

    ApiResponse publicDownload(const ApiRequest &request, const QString &bucketArg, const QString &nameArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        const QString name = checkedName(nameArg);
        // An object in a private bucket is reported as not found, whether or not it exists. No API
        // key is asked for on this route, and the service role may be used only because this test
        // passed.
        if (!bucketRow(request, bucketId).isPublic)
            throw StorageError::objectNotFound();
        return serveObject(request, serviceCaller(), bucketId, name);
    }

    ApiResponse signedDownload(const ApiRequest &request, const QString &bucketArg, const QString &nameArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        const QString name = checkedName(nameArg);
        const QByteArray token = request.queryValue(QStringLiteral("token")).toUtf8();
        if (token.isEmpty())
            throw StorageError::invalidJwt(QStringLiteral("jwt must be provided"));
        // The token stands in for a caller, so it must be checked against this very bucket and
        // name before the service role reads the object.
        const jwt::Failure failure = SignedUrl::check(token, m_context.jwtSecret, bucketId, name, m_context.nowSeconds());
        if (failure != jwt::Failure::None)
            throw StorageError::invalidJwt(failure);
        return serveObject(request, serviceCaller(), bucketId, name);
    }

    ApiResponse info(const ApiRequest &request, const QString &bucketArg, const QString &nameArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        const QString name = checkedName(nameArg);
        const Caller caller = callerOf(request);
        std::optional<ObjectRow> row;
        asStorage([&] {
            runAsCaller(*m_context.pool, caller, request, true,
                        [&](PgConnection &connection) { row = ObjectRepository::find(connection, bucketId, name); });
        });
        if (!row)
            throw StorageError::objectNotFound();
        // The JSON comes from PostgreSQL ready to send, and the file store is not involved.
        return ApiResponse::rawJson(200, row->infoJson);
    }

    ApiResponse list(const ApiRequest &request, const QString &bucketArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        const Caller caller = callerOf(request);
        // Parsed after the caller is resolved, so a bad key is reported ahead of a bad body.
        const ListRequest options = ListRequest::fromJson(request.body);
        QByteArray entries;
        asStorage([&] {
            runAsCaller(*m_context.pool, caller, request, true,
                        [&](PgConnection &connection) { entries = ObjectRepository::list(connection, bucketId, options); });
        });
        return ApiResponse::rawJson(200, entries);
    }

    // Deletes rows as the caller, so names the policies hide are left out of the result like names
    // that do not exist. Files are removed from the returned list, not from the requested names,
    // so a body whose row stayed is kept.
    ObjectRepository::Removed removeNames(const ApiRequest &request, const QString &bucketId, const QStringList &names)
    {
        const Caller caller = callerOf(request);
        ObjectRepository::Removed removed;
        asStorage([&] {
            runAsCaller(*m_context.pool, caller, request, false,
                        [&](PgConnection &connection) { removed = ObjectRepository::remove(connection, bucketId, names); });
        });
        // Bodies go only once their rows are gone for good.
        for (const auto &[id, version] : removed.files)
            m_files.remove(bucketId, id, version);
        return removed;
    }

    ApiResponse removeMany(const ApiRequest &request, const QString &bucketArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        // Called for its throw alone, so that a bad key is reported before a bad body;
        // removeNames() resolves the caller again for its own use.
        callerOf(request);
        // Despite the key's name, the entries are matched as whole object names: "a" does not
        // remove "a/b.png".
        const QStringList names = stringList(jsonBody(request), QStringLiteral("prefixes"));
        return ApiResponse::rawJson(200, removeNames(request, bucketId, names).rowsJson);
    }

    ApiResponse removeOne(const ApiRequest &request, const QString &bucketArg, const QString &nameArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        const QString name = checkedName(nameArg);
        // An empty list means the object is missing or the policies did not let this caller delete
        // it; both give the same answer.
        if (removeNames(request, bucketId, {name}).files.isEmpty())
            throw StorageError::objectNotFound();
        return ApiResponse::json(200, QJsonObject{{QStringLiteral("message"), QStringLiteral("Successfully deleted")}});
    }

    // The lookup runs as the caller, so a link is made only for an object the caller can read.
    // Signed at 1000 with expiresIn 60, it works through second 1059.
    ApiResponse signOne(const ApiRequest &request, const QString &bucketArg, const QString &nameArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        const QString name = checkedName(nameArg);
        const Caller caller = callerOf(request);
        const qint64 seconds = expiresIn(jsonBody(request));
        std::optional<ObjectRow> row;
        asStorage([&] {
            runAsCaller(*m_context.pool, caller, request, true,
                        [&](PgConnection &connection) { row = ObjectRepository::find(connection, bucketId, name); });
        });
        if (!row)
            throw StorageError::objectNotFound();
        return ApiResponse::json(
            200, QJsonObject{{QStringLiteral("signedURL"),
                              SignedUrl::make(m_context.jwtSecret, bucketId, name, m_context.nowSeconds(), seconds)}});
    }

    // Answers 200 with one entry per requested path, in the order asked and with repeats kept. A
    // path that is missing or hidden gets an error text and a null link without spoiling the
    // others.
    ApiResponse signMany(const ApiRequest &request, const QString &bucketArg)
    {
        const QString bucketId = checkedBucket(bucketArg);
        const Caller caller = callerOf(request);
        const QJsonObject body = jsonBody(request);
        const qint64 seconds = expiresIn(body);
        const QStringList paths = stringList(body, QStringLiteral("paths"));
        QSet<QString> found;
        asStorage([&] {
            runAsCaller(*m_context.pool, caller, request, true,
                        [&](PgConnection &connection) { found = ObjectRepository::existing(connection, bucketId, paths); });
        });
        // Taken once, so all links of one answer expire at the same second.
        const qint64 now = m_context.nowSeconds();
        QJsonArray links;
        for (const QString &path : paths) {
            const bool ok = found.contains(path);
            links.append(QJsonObject{
                {QStringLiteral("error"), ok ? QJsonValue() : QJsonValue(kNoAccess)},
                {QStringLiteral("path"), path},
                {QStringLiteral("signedURL"),
                 ok ? QJsonValue(SignedUrl::make(m_context.jwtSecret, bucketId, path, now, seconds)) : QJsonValue()}});
        }
        return ApiResponse::json(200, links);
    }

    // Held by reference, so the context must outlive the service.
    ServerContext &m_context;
    ObjectFileStore m_files;
};

} // namespace

// The class is local to this file, so this is how other code obtains it, as a Service it then
// owns.
std::unique_ptr<Service> makeStorageService(ServerContext &context)
{
    return std::make_unique<StorageService>(context);
}

} // namespace kestrel::backend
