/*
 * Keeps a company's files in a storage bucket and their descriptions in a table, and holds the two
 * together through the row's storage_path. Methods that store a file first resolve the company id,
 * then upload the object, and only then, where a row is involved, write the row. Deleting goes the
 * same way round, object before row, while replacing removes the old object last. Reads of rows go
 * through CompanyTable; signed links and downloads need only the storage path.
 */
#include "app/settings/documents_service.h"

#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/company_table.h"
#include "app/core/json_rows.h"
#include "app/core/supabase_service.h"
#include "app/core/storage_object_name.h"
#include "platform/supabase/supabase_client.h"

#include <QHash>
#include <QJsonArray>

namespace kestrel {

const QString DocumentsService::kBucket = QStringLiteral("compliance-docs");

namespace {

const QString kTable = QStringLiteral("documents");

// Turns a missing company id into an exception. The storing methods await this before anything
// else, so without a company nothing reaches storage or the table.
QCoro::Task<QString> requireCompanyId()
{
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));
    co_return *companyId;
}

// The content type comes from the file name alone; the bytes are not inspected. `upsert` says
// whether an upload may overwrite an object of the same name: storeNewObject passes false,
// replaceDocument true.
supabase::FileOptions fileOptions(const QString &fileName, bool upsert)
{
    supabase::FileOptions options;
    options.contentType = DocumentsService::mimeTypeForFileName(fileName);
    options.cacheControl = 3600;
    options.upsert = upsert;
    return options;
}

// A new object in the company's folder, never over an existing one; its name.
QCoro::Task<QString> storeNewObject(QString companyId, QByteArray bytes, QString fileName)
{
    // The parameters are taken by value so that the coroutine frame owns them across each
    // suspension; a reference could dangle once the caller's object is gone.
    const QString objectName = StorageObjectName::make(companyId, fileName);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->storage().from(DocumentsService::kBucket).upload(objectName, bytes, fileOptions(fileName, false));
    co_return objectName;
}

} // namespace

QString DocumentsService::mimeTypeForFileName(const QString &fileName)
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"), QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral("pptx"), QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
    };
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "Report.PDF" gives "pdf", "a.tar.gz" gives "gz". A name without a
    // dot, or ending in one, gives an empty extension. What the table lacks falls back to
    // application/octet-stream below.
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return types.value(extension, QStringLiteral("application/octet-stream"));
}

bool DocumentsService::isRemovablePath(const QString &storagePath)
{
    // Trimming comes first, so " manual/x" is refused like "manual/x". The prefix test is
    // case-sensitive. Callers must hand the trimmed path to remove(), since that is the form
    // checked here.
    const QString trimmed = storagePath.trimmed();
    return !trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("manual/"));
}

QCoro::Task<QString> DocumentsService::storeObject(QByteArray bytes, QString fileName)
{
    const QString companyId = co_await requireCompanyId();
    co_return co_await storeNewObject(companyId, bytes, fileName);
}

QCoro::Task<> DocumentsService::upload(QByteArray bytes, QString category, QString fileName,
                                       std::optional<QString> shareholderId)
{
    const QString companyId = co_await requireCompanyId();
    // The object goes first: a failed upload throws here, so no row is written for a file that was
    // not stored.
    const QString objectName = co_await storeNewObject(companyId, bytes, fileName);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // `shareholder_id` decides which list shows the document: getAll asks for null,
    // getForShareholder for an equal id. `storage_path` is what the link, download and delete
    // methods later need.
    const QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("name"), fileName},
        {QStringLiteral("category"), category},
        {QStringLiteral("shareholder_id"), JsonRows::textOrNull(shareholderId)},
        {QStringLiteral("storage_path"), objectName},
        {QStringLiteral("size_bytes"), qint64(bytes.size())},
    };
    co_await client->from(kTable).insert(row).execute();
}

QCoro::Task<QList<QJsonObject>> DocumentsService::getAll()
{
    // The order of the two sort calls matters: category is the main key, and upload time only
    // sorts rows within the same category.
    const CompanyTable::Shape companyWide = [](supabase::PostgrestFilterBuilder &query) {
        query.is(QStringLiteral("shareholder_id"), QJsonValue::Null)
            .order(QStringLiteral("category"), false, false)
            .order(QStringLiteral("uploaded_at"), false, false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, companyWide);
    co_return JsonRows::objects(rows);
}

QCoro::Task<QList<QJsonObject>> DocumentsService::getForShareholder(QString shareholderId)
{
    // The id is captured by copy, so the filter does not depend on the lifetime of this
    // coroutine's parameter.
    const CompanyTable::Shape shareholders = [shareholderId](supabase::PostgrestFilterBuilder &query) {
        query.eq(QStringLiteral("shareholder_id"), shareholderId).order(QStringLiteral("uploaded_at"), false, false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, shareholders);
    co_return JsonRows::objects(rows);
}

QCoro::Task<QString> DocumentsService::getSignedUrl(QString storagePath, int expiresInSeconds)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_return co_await client->storage().from(kBucket).createSignedUrl(storagePath, expiresInSeconds);
}

QCoro::Task<> DocumentsService::delete_(QString id, QString storagePath)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The object goes before the row because the row holds its path: if removal throws, the row
    // survives and the delete can be repeated. For a blank or "manual/" path only the row is
    // deleted.
    if (isRemovablePath(storagePath)) {
        const QStringList paths{storagePath.trimmed()};
        co_await client->storage().from(kBucket).remove(paths);
    }
    co_await client->from(kTable).delete_().eq(QStringLiteral("id"), id).execute();
}

// `id` stands between the two values written, and all three are strings, so swapped arguments
// still compile. Only the displayed name changes; the stored object keeps its own.
QCoro::Task<> DocumentsService::updateMetadata(QString category, QString id, QString name)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const QJsonObject values{{QStringLiteral("name"), name}, {QStringLiteral("category"), category}};
    co_await client->from(kTable).update(values).eq(QStringLiteral("id"), id).execute();
}

QCoro::Task<> DocumentsService::replaceDocument(QByteArray bytes, QString fileName, QString id)
{
    const QString companyId = co_await requireCompanyId();
    const QString pathColumn = QStringLiteral("storage_path");
    // The old path must be read before the update below overwrites it, as it is needed at the end
    // to remove the old object.
    const std::optional<QJsonObject> existing = co_await CompanyTable::rowById(kTable, id, pathColumn);
    // A row this owner cannot see would take the new file nowhere: leave storage untouched.
    if (!existing)
        throw AppException(QStringLiteral("Document not found"));
    // A null path becomes an empty string, which isRemovablePath refuses, so the cleanup at the
    // end is skipped.
    const QString oldPath = existing->value(pathColumn).toString();

    supabase::SupabaseClient *client = co_await SupabaseService::getClient();

    const QString objectName = StorageObjectName::make(companyId, fileName);
    const supabase::StorageBucket bucket = client->storage().from(kBucket);
    co_await bucket.upload(objectName, bytes, fileOptions(fileName, true));

    // Category and shareholder are left out and so keep their values. Renewing `uploaded_at` moves
    // the document to the front of lists sorted newest first.
    const QJsonObject values{
        {QStringLiteral("name"), fileName},
        {QStringLiteral("storage_path"), objectName},
        {QStringLiteral("size_bytes"), qint64(bytes.size())},
        {QStringLiteral("uploaded_at"), Clock::now().toUTC().toString(Qt::ISODateWithMs)},
    };
    // C++ does not allow co_await inside a catch handler, and the rollback has to await a removal.
    // The exception is therefore kept here and dealt with after the handler has ended.
    std::exception_ptr updateFailure;
    try {
        co_await client->from(kTable).update(values).eq(QStringLiteral("id"), id).execute();
    } catch (...) {
        updateFailure = std::current_exception();
    }
    if (updateFailure) {
        // The row still names the old file, which is untouched: drop the orphan and report.
        try {
            const QStringList orphan{objectName};
            co_await bucket.remove(orphan);
        } catch (...) {
        }
        // The caller gets the update's own error; a failure while removing the orphan is swallowed
        // above so that it cannot replace it.
        std::rethrow_exception(updateFailure);
    }

    // The comparison with the new name keeps the cleanup from deleting the file just uploaded,
    // should both paths be equal. Files under "manual/" stay in place.
    if (isRemovablePath(oldPath) && oldPath.trimmed() != objectName) {
        try {
            const QStringList old{oldPath.trimmed()};
            co_await bucket.remove(old);
        } catch (...) {
            // The row names the new file already; a leftover object costs only space.
        }
    }
}

QCoro::Task<QByteArray> DocumentsService::downloadBytes(QString storagePath)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_return co_await client->storage().from(kBucket).download(storagePath);
}

} // namespace kestrel
