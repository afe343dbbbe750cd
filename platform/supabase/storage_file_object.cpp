/*
 * Turns one JSON row into a FileObject without failing, since a missing, null or wrongly typed
 * field comes out empty.
 */
#include "platform/supabase/storage_file_object.h"

namespace kestrel::supabase {

FileObject FileObject::fromJson(const QJsonObject &json)
{
    FileObject object;
    object.name = json.value(QLatin1String("name")).toString();
    // A null or absent id becomes an empty string, which is what isFolder() tests for.
    object.id = json.value(QLatin1String("id")).toString();
    object.bucketId = json.value(QLatin1String("bucket_id")).toString();
    object.owner = json.value(QLatin1String("owner")).toString();
    object.updatedAt = json.value(QLatin1String("updated_at")).toString();
    object.createdAt = json.value(QLatin1String("created_at")).toString();
    object.lastAccessedAt = json.value(QLatin1String("last_accessed_at")).toString();
    object.metadata = json.value(QLatin1String("metadata")).toObject();
    return object;
}

} // namespace kestrel::supabase
