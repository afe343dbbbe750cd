#pragma once

#include "backend/server/db/pg_connection.h"
#include "backend/server/rest/query_ast.h"
#include "backend/server/rest/schema_catalog.h"

#include <QByteArray>
#include <QSet>

#include <vector>

namespace kestrel::backend::rest {

struct Statement {
    QByteArray sql;
    std::vector<PgParam> params;
    // A write without representation returns nothing; its count is the affected row count.
    bool countFromAffected = false;
};

// The arguments of a function call: a JSON object with the given names, or the whole body for a
// function taking one unnamed json/jsonb argument.
struct FunctionCall {
    const FunctionInfo *function = nullptr;
    QStringList provided;
    QByteArray argumentsJson;
    bool wholeBody = false;
};

// The columns and rows of a write body, already checked against the table.
struct WriteBody {
    QStringList columns;
    QByteArray rowsJson; // a JSON array of objects (POST) or one object (PATCH)
};

enum class Conflict { None, Merge, Ignore };

// Builds statements from a parsed query. Every name in the SQL comes from the catalog and is
// quoted; every value from the request is a bound parameter. The statements answer one row:
// (rows as JSON text or NULL, rows in the page, total or NULL).
class SqlBuilder {
public:
    SqlBuilder(const Catalog &catalog, const ParsedQuery &query);

    // A read of a table or view.
    Statement read(const TableInfo &table, bool withTotal, bool stripNulls);
    // A read of a set-returning function's rows; `table` describes the rows.
    Statement readFunctionRows(const FunctionCall &call, const TableInfo &table, bool withTotal, bool stripNulls);
    // A scalar function's value (or a set of scalars), as JSON text.
    Statement callScalar(const FunctionCall &call);

    // Several bodies (rows leaving out different columns) become one statement when rows are
    // returned, so `order` applies across them; otherwise one statement each.
    QList<Statement> insert(const TableInfo &table, const QList<WriteBody> &bodies, Conflict conflict,
                            const QStringList &conflictColumns, bool representation, bool stripNulls);
    Statement update(const TableInfo &table, const WriteBody &body, bool representation, bool stripNulls);
    Statement remove(const TableInfo &table, bool representation, bool stripNulls);

    // An embed filter or order whose resource is not in `select` is a mistake (PGRST108).
    void checkScopesUsed() const;

    static QByteArray quoteIdent(const QString &name);
    static QByteArray qualified(const QString &name);

private:
    struct Level {
        QByteArray selectList;
        QList<QByteArray> innerConditions;
    };

    QByteArray param(const QString &value);
    QByteArray paramBytes(QByteArray value);
    QByteArray nextAlias(const char *prefix);
    const Scope &scope(const QString &path);

    Level renderLevel(const TableInfo &table, const QList<SelectItem> &items, const QByteArray &alias, const QString &path);
    QByteArray renderEmbed(const TableInfo &parent, const SelectItem &item, const QByteArray &parentAlias,
                           const QString &path, QList<QByteArray> &innerConditions);
    QByteArray fieldSql(const TableInfo &table, const FieldRef &field, const QByteArray &alias);
    QByteArray conditionSql(const TableInfo &table, const Condition &condition, const QByteArray &alias);
    QByteArray filterSql(const TableInfo &table, const Filter &filter, const QByteArray &alias);
    QByteArray whereSql(const TableInfo &table, const Scope &scope, const QByteArray &alias,
                        const QList<QByteArray> &extra);
    QByteArray orderSql(const TableInfo &table, const Scope &scope, const QByteArray &alias);
    static QByteArray pagingSql(const Scope &scope);
    // `<arguments> CROSS JOIN LATERAL "public"."fn"(...)`, ready for an alias.
    QByteArray functionSource(const FunctionCall &call);
    QByteArray readStatement(const TableInfo &table, const QByteArray &fromItem, bool withTotal, bool stripNulls);
    QByteArray insertSql(const TableInfo &table, const WriteBody &body, Conflict conflict, const QStringList &conflictColumns);
    Statement finishWrite(const TableInfo &table, const QList<QByteArray> &writeSqls, bool representation, bool stripNulls);

    const Catalog &m_catalog;
    const ParsedQuery &m_query;
    std::vector<PgParam> m_params;
    QSet<QString> m_usedScopes;
    int m_aliasCounter = 0;
};

} // namespace kestrel::backend::rest
