#pragma once

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>

namespace kestrel::backend {
class PgPool;
}

namespace kestrel::backend::rest {

struct ColumnInfo {
    QString name;
    QString type; // as format_type() writes it
    bool hasDefault = false;
};

struct ForeignKey {
    QString name;
    QString table;
    QStringList columns;
    QString referencedTable;
    QStringList referencedColumns;
};

struct TableInfo {
    QString name;
    QList<ColumnInfo> columns;
    QStringList primaryKey;
    QList<QStringList> uniqueKeys; // primary key included
    bool rowLevelSecurity = false;

    const ColumnInfo *column(const QString &columnName) const;
    // True when these columns, in any order, are a unique key of the table.
    bool isUnique(const QStringList &columns) const;
};

struct FunctionArg {
    QString name;
    QString type;
    bool hasDefault = false;
};

struct FunctionInfo {
    enum class Returns { Scalar, Composite, Void };
    QString name;
    QList<FunctionArg> arguments; // the input arguments, in order
    bool returnsSet = false;
    Returns returns = Returns::Scalar;
    QString returnType;
    // For composite results: the public table whose row it is, or the result's own columns.
    QString resultTable;
    QList<ColumnInfo> resultColumns;

    bool takesSingleUnnamedJson() const;
};

// What the Data API may name in the exposed schema: tables and views with their columns and keys,
// the foreign keys between them, and the functions callable as remote procedures.
struct Catalog {
    QHash<QString, TableInfo> tables;
    QList<ForeignKey> foreignKeys;
    QMultiHash<QString, FunctionInfo> functions;

    const TableInfo *table(const QString &name) const;
};

// The catalog of schema `public`, read from pg_catalog and cached. A name that is not found may
// be new (a migration ran after the server started), so callers refresh once before giving up.
class SchemaCatalog {
public:
    using Clock = std::chrono::steady_clock;

    explicit SchemaCatalog(PgPool &pool);

    std::shared_ptr<const Catalog> current();
    // The catalog when it has been loaded, else nothing (never loads: safe on a socket's thread).
    std::shared_ptr<const Catalog> loaded();
    // Reloads unless a load began after `since` (another request already saw the new schema).
    std::shared_ptr<const Catalog> refresh(Clock::time_point since);

private:
    std::shared_ptr<const Catalog> load();

    PgPool &m_pool;
    std::mutex m_mutex;
    std::shared_ptr<const Catalog> m_catalog;
    Clock::time_point m_loadedAt{};
};

} // namespace kestrel::backend::rest
