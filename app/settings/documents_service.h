#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// The company's stored documents: files in the one storage bucket, each listed by a row of
// `documents`. Object names are "<company id>/<uuid>-<cleaned file name>". Backend failures reach
// the caller unchanged; the program's own are AppException.
class DocumentsService {
public:
    static const QString kBucket;
    static constexpr int kSignedUrlSeconds = 3600;
    // Links of the exported document list last a week.
    static constexpr int kExportSignedUrlSeconds = 604800;

    // Stores the object (never over an existing one), then its row. Throws "Not signed in".
    static QCoro::Task<> upload(QByteArray bytes, QString category, QString fileName,
                                std::optional<QString> shareholderId = std::nullopt);
    // Stores the bytes as a new object in the company's folder (never over an existing one) and
    // returns its name; no row is written. Throws "Not signed in".
    static QCoro::Task<QString> storeObject(QByteArray bytes, QString fileName);
    // The vault (rows without a shareholder): category Z to A, newest first within a category.
    // Empty without a company; never creates one.
    static QCoro::Task<QList<QJsonObject>> getAll();
    // A shareholder's documents, newest first. Empty without a company.
    static QCoro::Task<QList<QJsonObject>> getForShareholder(QString shareholderId);
    static QCoro::Task<QString> getSignedUrl(QString storagePath, int expiresInSeconds = kSignedUrlSeconds);
    // Removes the object (unless its path is blank or under "manual/"), then the row. When the
    // object cannot be removed the row stays.
    static QCoro::Task<> delete_(QString id, QString storagePath);
    static QCoro::Task<> updateMetadata(QString category, QString id, QString name);
    // Stores the new file under a new name and points the row at it; category and shareholder
    // stay. The old object goes only once the row names the new one. Throws "Not signed in", and
    // "Document not found" when no row of the company has that id.
    static QCoro::Task<> replaceDocument(QByteArray bytes, QString fileName, QString id);
    static QCoro::Task<QByteArray> downloadBytes(QString storagePath);

    // By the lower-cased text after the last "."; application/octet-stream when unknown.
    static QString mimeTypeForFileName(const QString &fileName);
    // Paths this service may remove: not blank, not under "manual/".
    static bool isRemovablePath(const QString &storagePath);
};

} // namespace kestrel
