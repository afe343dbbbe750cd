#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace kestrel {

// One stored document in the exported list: its metadata and a week-long link, never its contents.
struct DocumentPackageEntry {
    QJsonValue id;
    QString name;
    QString type;
    QString storagePath; // trimmed
    QString downloadUrl; // empty: no stored file, or no link could be made
    QString uploadedAt;
};

// The JSON list of a company's stored documents with download links.
class DocumentPackage {
public:
    // The entry of a `documents` row, without its link yet.
    static DocumentPackageEntry entryOf(const QJsonObject &row);
    // A link is asked only for a path that names a stored object: not empty, not under "manual/".
    static bool hasStoredFile(const DocumentPackageEntry &entry);
    // The whole file: `_meta` (with `document_count`) and the entries, two-space indented UTF-8.
    static QByteArray write(const QString &companyId, const QDateTime &createdAt,
                            const QList<DocumentPackageEntry> &entries);
    static QString fileName(const QDate &today);
};

} // namespace kestrel
