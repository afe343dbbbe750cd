/*
 * Reads the relations, keys and functions of schema `public` from pg_catalog into one Catalog
 * snapshot and hands it out as a shared pointer to const. Each of the three queries packs its
 * nested lists as JSON, which the small helpers unpack while load() fills the structs. A published
 * snapshot is not changed: a reload builds a new one and swaps the pointer, so a request holding
 * the old one can keep using pointers into it. The mutex covers the pointer and the load time and
 * stays locked during a load, so requests arriving together share one load.
 */
#include "backend/server/rest/schema_catalog.h"

#include "backend/server/db/pg_pool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::backend::rest {

namespace {

// One row per relation. json_agg over no rows is null, hence the '[]' fallbacks. Partial and
// expression indexes are left out because they do not make plain columns unique across the whole
// table. Identity and generated columns count as having a default, since an insert may omit them.
constexpr auto kColumnsSql = R"SQL(
select c.relname, c.relrowsecurity,
       coalesce((select json_agg(json_build_object('name', a.attname, 'type', format_type(a.atttypid, a.atttypmod),
                                                   'default', a.atthasdef or a.attidentity <> '' or a.attgenerated <> '')
                                 order by a.attnum)
                   from pg_attribute a where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped), '[]'),
       coalesce((select json_agg(json_build_object('primary', i.indisprimary, 'columns',
                                   (select json_agg(a.attname order by k.o) from unnest(i.indkey::int2[]) with ordinality k(n, o)
                                      join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.n)))
                   from pg_index i
                  where i.indrelid = c.oid and i.indisunique and i.indpred is null and i.indexprs is null), '[]')
  from pg_class c join pg_namespace n on n.oid = c.relnamespace
 where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'f', 'p')
)SQL";

// Both column lists are sorted by position in the constraint, so entry i of one pairs with entry i
// of the other: (a, b) referencing (x, y) gives ["a","b"] and ["x","y"].
constexpr auto kForeignKeysSql = R"SQL(
select con.conname, c.relname, rc.relname,
       (select json_agg(a.attname order by k.o) from unnest(con.conkey) with ordinality k(n, o)
          join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.n),
       (select json_agg(a.attname order by k.o) from unnest(con.confkey) with ordinality k(n, o)
          join pg_attribute a on a.attrelid = con.confrelid and a.attnum = k.n)
  from pg_constraint con
  join pg_class c on c.oid = con.conrelid join pg_namespace n on n.oid = c.relnamespace
  join pg_class rc on rc.oid = con.confrelid join pg_namespace rn on rn.oid = rc.relnamespace
 where con.contype = 'f' and n.nspname = 'public' and rn.nspname = 'public'
)SQL";

// When a function has only input arguments, proallargtypes and proargmodes are null: types then
// come from proargtypes, which counts from 0 (hence i - 1), and the mode reads as 'i'. A `record`
// result is composite only with declared output columns, as its columns are otherwise unknown
// before the call. prokind 'f' leaves out procedures, aggregates and window functions.
constexpr auto kFunctionsSql = R"SQL(
select p.proname, p.proretset, p.prorettype = 'void'::regtype,
       t.typtype = 'c' or (p.prorettype = 'record'::regtype and p.proallargtypes is not null),
       format_type(p.prorettype, null),
       case when rn.nspname = 'public' and rc.relkind in ('r', 'v', 'm', 'f', 'p') then rc.relname end,
       p.pronargdefaults,
       coalesce((select json_agg(json_build_object(
                   'name', coalesce(p.proargnames[i], ''),
                   'type', format_type(coalesce(p.proallargtypes[i], p.proargtypes[i - 1]), null),
                   'mode', coalesce(p.proargmodes[i], 'i')) order by i)
                   from generate_series(1, coalesce(array_length(p.proallargtypes, 1), p.pronargs)) i), '[]'),
       coalesce((select json_agg(json_build_object('name', a.attname, 'type', format_type(a.atttypid, a.atttypmod))
                                 order by a.attnum)
                   from pg_attribute a where a.attrelid = t.typrelid and a.attnum > 0 and not a.attisdropped), '[]')
  from pg_proc p
  join pg_namespace n on n.oid = p.pronamespace
  join pg_type t on t.oid = p.prorettype
  left join pg_class rc on rc.oid = t.typrelid
  left join pg_namespace rn on rn.oid = rc.relnamespace
 where n.nspname = 'public' and p.prokind = 'f'
   and p.prorettype not in ('trigger'::regtype, 'event_trigger'::regtype, 'internal'::regtype)
)SQL";

// Text that does not parse, or parses to something other than an array, gives an empty array
// instead of an error.
QJsonArray jsonArray(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).array();
}

QStringList names(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &name : value.toArray())
        out.append(name.toString());
    return out;
}

// Also reads the attributes of a function's row type, whose JSON has no 'default' key; toBool()
// then yields false.
QList<ColumnInfo> columnsFrom(const QByteArray &text)
{
    QList<ColumnInfo> columns;
    for (const QJsonValue &value : jsonArray(text)) {
        const QJsonObject column = value.toObject();
        columns.append({column.value(QStringLiteral("name")).toString(), column.value(QStringLiteral("type")).toString(),
                        column.value(QStringLiteral("default")).toBool()});
    }
    return columns;
}

bool isTrue(const QByteArray &value)
{
    return value == "t";
}

} // namespace

// The result points into `columns`, so it lives only as long as this TableInfo. Null when no name
// matches exactly, case included.
const ColumnInfo *TableInfo::column(const QString &columnName) const
{
    for (const ColumnInfo &column : columns) {
        if (column.name == columnName)
            return &column;
    }
    return nullptr;
}

// Key columns are distinct, so equal sizes plus every key column being wanted means the same set.
// For key (a, b), [b, a] passes, [a] fails on size and [a, a] fails because b is missing.
bool TableInfo::isUnique(const QStringList &wanted) const
{
    for (const QStringList &key : uniqueKeys) {
        if (key.size() == wanted.size() && std::all_of(key.begin(), key.end(), [&](const QString &c) { return wanted.contains(c); }))
            return true;
    }
    return false;
}

// Named notation cannot reach an argument without a name, so such a function has to receive its
// JSON by position.
bool FunctionInfo::takesSingleUnnamedJson() const
{
    return arguments.size() == 1 && arguments.first().name.isEmpty() &&
           (arguments.first().type == QLatin1String("json") || arguments.first().type == QLatin1String("jsonb"));
}

const TableInfo *Catalog::table(const QString &name) const
{
    auto it = tables.constFind(name);
    return it == tables.constEnd() ? nullptr : &*it;
}

SchemaCatalog::SchemaCatalog(PgPool &pool)
    : m_pool(pool)
{
}

std::shared_ptr<const Catalog> SchemaCatalog::loaded()
{
    std::lock_guard lock(m_mutex);
    return m_catalog;
}

// The pointer is assigned only once load() returns, so after an exception it is still null and the
// next call tries again.
std::shared_ptr<const Catalog> SchemaCatalog::current()
{
    std::lock_guard lock(m_mutex);
    if (!m_catalog) {
        m_loadedAt = Clock::now();
        m_catalog = load();
    }
    return m_catalog;
}

std::shared_ptr<const Catalog> SchemaCatalog::refresh(Clock::time_point since)
{
    std::lock_guard lock(m_mutex);
    // With `since` at 10, a load begun at 12 is reused, while one begun at 8 or at exactly 10 is
    // repeated.
    if (!m_catalog || m_loadedAt <= since) {
        // Taken before the queries run: a schema change committed during the load may be missed,
        // so only changes before its start are sure to be in it.
        m_loadedAt = Clock::now();
        m_catalog = load();
    }
    return m_catalog;
}

std::shared_ptr<const Catalog> SchemaCatalog::load()
{
    auto catalog = std::make_shared<Catalog>();
    PooledConnection connection = m_pool.acquire();

    const PgResult tables = connection->exec(kColumnsSql);
    for (int row = 0; row < tables.rows(); ++row) {
        TableInfo table;
        table.name = tables.text(row, 0);
        table.rowLevelSecurity = isTrue(tables.value(row, 1));
        table.columns = columnsFrom(tables.value(row, 2));
        for (const QJsonValue &value : jsonArray(tables.value(row, 3))) {
            const QJsonObject index = value.toObject();
            const QStringList key = names(index.value(QStringLiteral("columns")));
            table.uniqueKeys.append(key);
            if (index.value(QStringLiteral("primary")).toBool())
                table.primaryKey = key;
        }
        catalog->tables.insert(table.name, table);
    }

    const PgResult keys = connection->exec(kForeignKeysSql);
    for (int row = 0; row < keys.rows(); ++row) {
        catalog->foreignKeys.append({keys.text(row, 0), keys.text(row, 1), names(QJsonDocument::fromJson(keys.value(row, 3)).array()),
                                     keys.text(row, 2), names(QJsonDocument::fromJson(keys.value(row, 4)).array())});
    }

    const PgResult functions = connection->exec(kFunctionsSql);
    for (int row = 0; row < functions.rows(); ++row) {
        FunctionInfo function;
        function.name = functions.text(row, 0);
        function.returnsSet = isTrue(functions.value(row, 1));
        const bool isVoid = isTrue(functions.value(row, 2));
        const bool composite = isTrue(functions.value(row, 3));
        // Void is tested first, so it wins over the other two kinds.
        function.returns = isVoid ? FunctionInfo::Returns::Void
                                  : composite ? FunctionInfo::Returns::Composite : FunctionInfo::Returns::Scalar;
        function.returnType = functions.text(row, 4);
        function.resultTable = functions.isNull(row, 5) ? QString() : functions.text(row, 5);
        const int defaults = functions.text(row, 6).toInt();
        for (const QJsonValue &value : jsonArray(functions.value(row, 7))) {
            const QJsonObject arg = value.toObject();
            const QString mode = arg.value(QStringLiteral("mode")).toString();
            const QString name = arg.value(QStringLiteral("name")).toString();
            const QString type = arg.value(QStringLiteral("type")).toString();
            // Mode 'b' (INOUT) passes both tests, as the argument is sent in and also comes back
            // as a result column. 'v' is a variadic input, 't' a column of RETURNS TABLE.
            if (mode == QLatin1String("i") || mode == QLatin1String("b") || mode == QLatin1String("v"))
                function.arguments.append({name, type, false});
            if (mode == QLatin1String("o") || mode == QLatin1String("b") || mode == QLatin1String("t"))
                function.resultColumns.append({name, type, false});
        }
        // PostgreSQL allows defaults only on the last input arguments, so they are marked from the
        // end: with three inputs and a count of 1, only index 2 gets one.
        for (int i = 0; i < defaults && i < function.arguments.size(); ++i)
            function.arguments[function.arguments.size() - 1 - i].hasDefault = true;
        // Without output arguments the columns are those of the returned row type; for a plain
        // scalar type that list is empty too.
        if (function.resultColumns.isEmpty())
            function.resultColumns = columnsFrom(functions.value(row, 8));
        // A multi-hash insert keeps overloads: functions sharing a name stay as separate entries.
        catalog->functions.insert(function.name, function);
    }
    return catalog;
}

} // namespace kestrel::backend::rest
