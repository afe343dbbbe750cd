#pragma once

#include "app/core/ordered_json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

class QIODevice;

namespace kestrel {

// One array of rows in the backup: the member, the table read for it, its select, its order and the
// embedded child array that stands behind the row's own columns.
struct BackupTable {
    QString member;
    QString columns;
    QString orderBy;
    QString child;
    bool marksConverted = false;
};

// The layout of the business backup: members in file order, `_meta` first, children after their
// parent's columns, `is_converted` last in deals and projects.
namespace BackupFile {

inline const QString kApp = QStringLiteral("Kestrel SA");

// The arrays after `company` and `app_settings`, in file order, the fleet and companion tables last; `client_interactions` is read per
// client and stands right after `clients`.
const QList<BackupTable> &tables();
// "kestrel_backup_2025-03-01.json"
QString fileName(const QDate &localDay);
// Local time without zone: yyyy-MM-ddTHH:mm:ss.mmm
QString createdAt(const QDateTime &localTime);
// The texts of the non-null `member` values (source_deal_id, source_project_id) of quotes and invoices.
QSet<QString> referencedIds(const JsonNode &quotes, const JsonNode &invoices, QStringView member);
// Empty when the document has a backup's shape; else the user's text.
QString shapeProblem(const JsonNode &document);

// Streams one backup into a device.
class Writer {
public:
    explicit Writer(QIODevice *out);
    void meta(const QString &createdAt, const QString &companyId);
    void single(const QString &member, const JsonNode &rowOrNull);
    // Rows with their child array moved behind their columns; with `converted`, each row gains
    // is_converted = its id is in the set.
    void table(const QString &member, const JsonNode &rows, QStringView child = {},
               const QSet<QString> *converted = nullptr);
    // Closes the document; false when a write failed.
    bool finish();

private:
    JsonStreamWriter m_json;
};

} // namespace BackupFile

} // namespace kestrel
