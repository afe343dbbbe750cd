/*
 * Turns `documents` rows into the JSON file of a document package. A row first becomes an entry
 * through entryOf, with its link still empty; hasStoredFile then tells whether a link is worth
 * asking for, and write puts the finished entries behind a `_meta` block. No state is kept between
 * the calls, so filling in downloadUrl between entryOf and write is left to the caller.
 */
#include "app/back_office/data_export/document_package.h"

#include "app/back_office/data_export/backup_file.h"
#include "app/core/clock.h"
#include "app/core/ordered_json.h"

namespace kestrel {

namespace {

// A missing column and a JSON null both give an empty string. Other values go through JsonNode,
// because QJsonValue::toString would give an empty string for a number.
QString textOrEmpty(const QJsonObject &row, const QString &column)
{
    const QJsonValue value = row.value(column);
    if (value.isNull() || value.isUndefined())
        return {};
    return JsonNode::fromQJson(value).scalarText();
}

} // namespace

DocumentPackageEntry DocumentPackage::entryOf(const QJsonObject &row)
{
    DocumentPackageEntry entry;
    // Kept as a JSON value and not as text, so that write puts it out with the type it had in the
    // row.
    entry.id = row.value(QStringLiteral("id"));
    entry.name = textOrEmpty(row, QStringLiteral("name"));
    entry.type = textOrEmpty(row, QStringLiteral("type"));
    // Trimming here lets hasStoredFile treat a path of blanks as empty and see the "manual/"
    // prefix behind leading spaces.
    entry.storagePath = textOrEmpty(row, QStringLiteral("storage_path")).trimmed();
    entry.uploadedAt = textOrEmpty(row, QStringLiteral("uploaded_at"));
    return entry;
}

bool DocumentPackage::hasStoredFile(const DocumentPackageEntry &entry)
{
    return !entry.storagePath.isEmpty() && !entry.storagePath.startsWith(QLatin1String("manual/"));
}

QByteArray DocumentPackage::write(const QString &companyId, const QDateTime &createdAt,
                                  const QList<DocumentPackageEntry> &entries)
{
    JsonNode::Elements documents;
    documents.reserve(entries.size());
    for (const DocumentPackageEntry &entry : entries) {
        documents.push_back(JsonNode::object({
            {QStringLiteral("id"), JsonNode::fromQJson(entry.id)},
            {QStringLiteral("name"), JsonNode::text(entry.name)},
            {QStringLiteral("type"), JsonNode::text(entry.type)},
            {QStringLiteral("storage_path"), JsonNode::text(entry.storagePath)},
            {QStringLiteral("download_url"), JsonNode::text(entry.downloadUrl)},
            {QStringLiteral("uploaded_at"), JsonNode::text(entry.uploadedAt)},
        }));
    }
    // The same instant expressed in the app's local zone, whatever zone the caller's value
    // carries.
    const QString created = BackupFile::createdAt(createdAt.toTimeZone(Clock::localZone()));
    const JsonNode meta = JsonNode::object({
        {QStringLiteral("app"), JsonNode::text(QStringLiteral("Kestrel SA"))},
        {QStringLiteral("type"), JsonNode::text(QStringLiteral("document_package"))},
        {QStringLiteral("company_id"), JsonNode::text(companyId)},
        {QStringLiteral("created_at"), JsonNode::text(created)},
        {QStringLiteral("document_count"), JsonNode::integer(qint64(entries.size()))},
    });
    // The count above comes from `entries`, so moving `documents` away here does not affect it.
    return OrderedJson::write(JsonNode::object({
        {QStringLiteral("_meta"), meta},
        {QStringLiteral("documents"), JsonNode::array(std::move(documents))},
    }));
}

QString DocumentPackage::fileName(const QDate &today)
{
    // 7 March 2025 gives kestrel_documents_2025-03-07.json.
    return QStringLiteral("kestrel_documents_") + today.toString(Qt::ISODate) + QStringLiteral(".json");
}

} // namespace kestrel
