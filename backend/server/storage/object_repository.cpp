/*
 * Turns storage requests into SQL on storage.buckets and storage.objects and turns the result rows
 * back into Qt values. Request values travel as bound parameters, and a list of names travels as
 * one JSON array that the statement unpacks. Much of the JSON sent to clients is rendered by
 * PostgreSQL and handed on as bytes without being parsed here. Nothing is remembered between
 * calls, so the order lies with the caller: findForUpdate() and the update() that follows it must
 * share one transaction, or the row lock between them is lost.
 */
#include "backend/server/storage/object_repository.h"

#include "backend/server/storage/list_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace kestrel::backend {

namespace {

QByteArray toJsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray toJsonText(const QStringList &names)
{
    return QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
}

// Gives SQL NULL for an owner id that does not parse as a UUID. The owner_id column takes the same
// text unparsed, so an id such as "user-7" is stored in owner_id while owner stays NULL.
PgParam ownerParam(const QString &ownerId)
{
    if (QUuid::fromString(ownerId).isNull())
        return std::nullopt;
    return ownerId.toUtf8();
}

// The info endpoint's view of a row, rendered by PostgreSQL like every other row we return.
constexpr const char *kInfoColumns =
    "json_build_object('id', id, 'name', name, 'bucket_id', bucket_id, 'version', version,"
    " 'size', (metadata->>'size')::bigint, 'content_type', metadata->>'mimetype',"
    " 'cache_control', metadata->>'cacheControl', 'etag', metadata->>'eTag', 'metadata', user_metadata,"
    " 'last_modified', updated_at, 'created_at', created_at)::text";

// Reads columns by position, so both SELECTs that feed it must keep the order id, version,
// metadata, info JSON. No row becomes nullopt.
std::optional<ObjectRow> objectFrom(const PgResult &result)
{
    if (result.rows() == 0)
        return std::nullopt;
    ObjectRow row;
    row.id = result.text(0, 0);
    row.version = result.text(0, 1);
    // The queries coalesce a NULL metadata to '{}', which parses to an empty object here.
    row.metadata = QJsonDocument::fromJson(result.value(0, 2)).object();
    row.infoJson = result.value(0, 3);
    return row;
}

} // namespace

std::optional<BucketRow> ObjectRepository::findBucket(PgConnection &connection, const QString &bucketId)
{
    // The array column is fetched as JSON so that Qt's parser can read it instead of PostgreSQL's
    // own array syntax. A NULL array arrives as '[]' and leaves the list empty, which the upload
    // check takes as no restriction.
    const PgResult result = connection.exec(
        "SELECT id, public, file_size_limit, coalesce(array_to_json(allowed_mime_types), '[]')::text"
        " FROM storage.buckets WHERE id = $1",
        {bucketId.toUtf8()});
    if (result.rows() == 0)
        return std::nullopt;
    BucketRow bucket;
    bucket.id = result.text(0, 0);
    // PostgreSQL's text form of a boolean is "t" or "f".
    bucket.isPublic = result.value(0, 1) == "t";
    // NULL leaves the limit unset, which differs from a limit of 0: that one would refuse every
    // body that is not empty.
    if (!result.isNull(0, 2))
        bucket.fileSizeLimit = result.value(0, 2).toLongLong();
    for (const QJsonValue &type : QJsonDocument::fromJson(result.value(0, 3)).array())
        bucket.allowedMimeTypes.append(type.toString());
    return bucket;
}

std::optional<ObjectRow> ObjectRepository::find(PgConnection &connection, const QString &bucketId, const QString &name)
{
    return objectFrom(connection.exec(QByteArray("SELECT id::text, version, coalesce(metadata, '{}')::text, ") + kInfoColumns +
                                          " FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                                      {bucketId.toUtf8(), name.toUtf8()}));
}

std::optional<ObjectRow> ObjectRepository::findForUpdate(PgConnection &connection, const QString &bucketId,
                                                         const QString &name)
{
    // The lock makes a second overwrite of this row wait until the first transaction ends. NO KEY
    // UPDATE is the weaker form that still lets foreign key checks against the row proceed.
    return objectFrom(connection.exec(QByteArray("SELECT id::text, version, coalesce(metadata, '{}')::text, ") + kInfoColumns +
                                          " FROM storage.objects WHERE bucket_id = $1 AND name = $2 FOR NO KEY UPDATE",
                                      {bucketId.toUtf8(), name.toUtf8()}));
}

void ObjectRepository::insert(PgConnection &connection, const QString &bucketId, const QString &name, const QString &id,
                              const NewObjectBody &body)
{
    // No check for an existing name is made here; a unique violation comes back as a PgError,
    // which StorageError words as Duplicate. Absent user metadata and an empty owner id are stored
    // as NULL.
    connection.exec("INSERT INTO storage.objects (id, bucket_id, name, owner, owner_id, version, metadata, user_metadata)"
                    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                    {id.toUtf8(), bucketId.toUtf8(), name.toUtf8(), ownerParam(body.ownerId),
                     body.ownerId.isEmpty() ? PgParam() : PgParam(body.ownerId.toUtf8()), body.version.toUtf8(),
                     toJsonText(body.metadata),
                     body.userMetadata ? PgParam(toJsonText(*body.userMetadata)) : PgParam()});
}

bool ObjectRepository::update(PgConnection &connection, const QString &id, const NewObjectBody &body)
{
    // A NULL $6 keeps the stored user metadata, so an overwrite that sends none does not erase it.
    // The id, bucket and name stay as they are.
    const PgResult result = connection.exec(
        "UPDATE storage.objects SET owner = $2, owner_id = $3, version = $4, metadata = $5,"
        " user_metadata = coalesce($6, user_metadata), updated_at = now(), last_accessed_at = now()"
        " WHERE id = $1",
        {id.toUtf8(), ownerParam(body.ownerId), body.ownerId.isEmpty() ? PgParam() : PgParam(body.ownerId.toUtf8()),
         body.version.toUtf8(), toJsonText(body.metadata),
         body.userMetadata ? PgParam(toJsonText(*body.userMetadata)) : PgParam()});
    return result.affected() > 0;
}

ObjectRepository::Removed ObjectRepository::remove(PgConnection &connection, const QString &bucketId,
                                                   const QStringList &names)
{
    // Deletes and reports in one statement, so the report holds exactly the rows that went. The
    // aggregates return one row even when nothing matched, which is why row 0 can be read
    // unchecked. For names a.txt, a.txt and b.txt with only a.txt stored, both arrays hold one
    // entry.
    const PgResult result = connection.exec(
        "WITH gone AS (DELETE FROM storage.objects WHERE bucket_id = $1"
        " AND name IN (SELECT jsonb_array_elements_text($2::jsonb)) RETURNING *)"
        " SELECT coalesce(json_agg(to_jsonb(gone) - 'path_tokens'), '[]')::text,"
        " coalesce(json_agg(json_build_array(id, version)), '[]')::text FROM gone",
        {bucketId.toUtf8(), toJsonText(names)});
    Removed removed;
    removed.rowsJson = result.value(0, 0);
    for (const QJsonValue &file : QJsonDocument::fromJson(result.value(0, 1)).array())
        removed.files.append({file[0].toString(), file[1].toString()});
    return removed;
}

QSet<QString> ObjectRepository::existing(PgConnection &connection, const QString &bucketId, const QStringList &names)
{
    // Returns the subset of names that have a row this connection may see; repeated or unknown
    // names cause no error.
    const PgResult result = connection.exec(
        "SELECT name FROM storage.objects WHERE bucket_id = $1 AND name IN (SELECT jsonb_array_elements_text($2::jsonb))",
        {bucketId.toUtf8(), toJsonText(names)});
    QSet<QString> found;
    for (int row = 0; row < result.rows(); ++row)
        found.insert(result.text(row, 0));
    return found;
}

// The ordinality column records the order in which the function returned its rows, and json_agg
// sorts by it so the array keeps that order. An empty listing is '[]', not NULL.
QByteArray ObjectRepository::list(PgConnection &connection, const QString &bucketId, const ListRequest &request)
{
    // storage.list_objects runs as the caller, so it lists only what the policies let the caller read.
    const PgResult result = connection.exec(
        "SELECT coalesce(json_agg(json_build_object('name', e.name, 'id', e.id, 'updated_at', e.updated_at,"
        " 'created_at', e.created_at, 'last_accessed_at', e.last_accessed_at, 'metadata', e.metadata)"
        " ORDER BY e.position), '[]')::text"
        " FROM storage.list_objects($1, $2, $3, $4, $5, $6, $7) WITH ORDINALITY AS e(name, id, updated_at,"
        " created_at, last_accessed_at, metadata, position)",
        {bucketId.toUtf8(), request.prefix.toUtf8(), QByteArray::number(request.limit), QByteArray::number(request.offset),
         request.search.toUtf8(), request.sortColumn, request.descending ? QByteArray("desc") : QByteArray("asc")});
    return result.value(0, 0);
}

} // namespace kestrel::backend
