// Every owner table (a table of schema public under row-level security, found in the catalog so
// tables added by later migrations are covered too): one owner never reaches another's rows.
#include "tests/backend/rest/rest_test_support.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

using namespace kestrel::test;
using namespace kestrel::test::rest;

namespace {

struct Column {
    QString name;
    QString type;
    QString category;
    bool required; // not null and no default
};

struct OwnerTable {
    QString name;
    QString key; // single-column primary key
    QString ownerColumn;
    QList<Column> columns;
    // Set when the table is confined through its parent (items through their document): the owner
    // column then holds the parent row's key.
    QString parent;
    QHash<QString, QString> foreignKeys; // column -> referenced table
};

QList<OwnerTable> ownerTables()
{
    QList<OwnerTable> tables;
    const auto rows = superuserRows(R"SQL(
        select c.relname,
               (select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
                 where i.indrelid = c.oid and i.indisprimary),
               (select json_agg(json_build_object('name', a.attname, 'type', format_type(a.atttypid, null),
                                 'category', t.typcategory, 'required', a.attnotnull and not a.atthasdef
                                 and a.attidentity = '' and a.attgenerated = '') order by a.attnum)
                  from pg_attribute a join pg_type t on t.oid = a.atttypid
                 where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped),
               (select json_object_agg(a.attname, f.relname)
                  from pg_constraint k join pg_attribute a on a.attrelid = k.conrelid and a.attnum = k.conkey[1]
                  join pg_class f on f.oid = k.confrelid
                 where k.conrelid = c.oid and k.contype = 'f' and cardinality(k.conkey) = 1)
          from pg_class c join pg_namespace n on n.oid = c.relnamespace
         where n.nspname = 'public' and c.relkind in ('r', 'p') and c.relrowsecurity
           and coalesce(obj_description(c.oid, 'pg_class'), '') <> 'test fixture'
         order by c.relname)SQL");
    for (const auto &row : rows) {
        OwnerTable table{QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), {}, {}, {}, {}};
        const QJsonObject foreignKeys = QJsonDocument::fromJson(row[3]).object();
        for (auto it = foreignKeys.begin(); it != foreignKeys.end(); ++it)
            table.foreignKeys.insert(it.key(), it.value().toString());
        for (const QJsonValue &value : QJsonDocument::fromJson(row[2]).array()) {
            const QJsonObject column = value.toObject();
            table.columns.append({column["name"].toString(), column["type"].toString(), column["category"].toString(),
                                  column["required"].toBool()});
        }
        for (const Column &column : table.columns) {
            if (column.name == QLatin1String("company_id"))
                table.ownerColumn = column.name;
        }
        if (table.ownerColumn.isEmpty()) {
            for (const Column &column : table.columns) {
                if (column.name == QLatin1String("user_id"))
                    table.ownerColumn = column.name;
            }
        }
        tables.append(table);
    }
    // A table without an owner column of its own must reach one through a parent owner table.
    for (OwnerTable &table : tables) {
        if (!table.ownerColumn.isEmpty())
            continue;
        // The required reference decides (an item's document, not its optional product).
        for (const Column &column : table.columns) {
            const QString referenced = table.foreignKeys.value(column.name);
            if (!column.required || referenced.isEmpty() || !table.parent.isEmpty())
                continue;
            for (const OwnerTable &parent : tables) {
                if (parent.name == referenced && !parent.ownerColumn.isEmpty() && parent.parent.isEmpty()) {
                    table.ownerColumn = column.name;
                    table.parent = parent.name;
                }
            }
        }
    }
    return tables;
}

const OwnerTable &tableNamed(const QList<OwnerTable> &tables, const QString &name)
{
    for (const OwnerTable &table : tables) {
        if (table.name == name)
            return table;
    }
    throw std::runtime_error("no owner table " + name.toStdString());
}

// A value PostgreSQL accepts for a column of this type.
QJsonValue sampleValue(const Column &column)
{
    if (column.type == QLatin1String("uuid"))
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (column.type == QLatin1String("json") || column.type == QLatin1String("jsonb"))
        return QJsonObject{};
    if (column.category == QLatin1String("N"))
        return 1;
    if (column.category == QLatin1String("B"))
        return false;
    if (column.category == QLatin1String("D"))
        return QStringLiteral("2027-01-01");
    if (column.category == QLatin1String("A"))
        return QJsonArray{};
    return QStringLiteral("isolation-sample");
}

QString rowOf(const QList<OwnerTable> &tables, const OwnerTable &table, const RestOwner &owner);

QString ownerValue(const QList<OwnerTable> &tables, const OwnerTable &table, const RestOwner &owner)
{
    if (!table.parent.isEmpty())
        return rowOf(tables, tableNamed(tables, table.parent), owner);
    return table.ownerColumn == QLatin1String("company_id") ? owner.companyId : owner.userId;
}

// A row of `owner` with every required column filled.
QJsonObject sampleRow(const QList<OwnerTable> &tables, const OwnerTable &table, const RestOwner &owner)
{
    QJsonObject row;
    for (const Column &column : table.columns) {
        if (column.required)
            row.insert(column.name, sampleValue(column));
    }
    row.insert(table.ownerColumn, ownerValue(tables, table, owner));
    return row;
}

// B's row of the table, inserted as superuser when B has none yet (the company row exists).
QString rowOf(const QList<OwnerTable> &tables, const OwnerTable &table, const RestOwner &owner)
{
    const QByteArray select = QStringLiteral("select %1::text from public.%2 where %3::text = $1 limit 1")
                                  .arg(table.key, table.name, table.ownerColumn)
                                  .toUtf8();
    const QByteArray ownerKey = ownerValue(tables, table, owner).toUtf8();
    QByteArray key = superuserValue(select, {ownerKey});
    if (key.isEmpty()) {
        const QJsonObject row = sampleRow(tables, table, owner);
        const QString columns = row.keys().join(QStringLiteral(", "));
        superuserValue(QStringLiteral("insert into public.%1 (%2) select %2 from json_populate_record(null::public.%1, $1::json)")
                           .arg(table.name, columns)
                           .toUtf8(),
                       {QJsonDocument(row).toJson(QJsonDocument::Compact)});
        key = superuserValue(select, {ownerKey});
    }
    return QString::fromUtf8(key);
}

TEST(RestOwnerIsolation, NoOwnerReachesAnotherOwnersRows)
{
    const QList<OwnerTable> tables = ownerTables();
    ASSERT_FALSE(tables.isEmpty());
    const RestOwner a = RestOwner::create();
    const RestOwner b = RestOwner::create();

    for (const OwnerTable &table : tables) {
        SCOPED_TRACE(table.name.toStdString());
        ASSERT_FALSE(table.key.isEmpty()) << "owner tables have a single-column primary key";
        ASSERT_FALSE(table.ownerColumn.isEmpty()) << "owner tables carry company_id or user_id, or hang off one";
        const QString bKey = rowOf(tables, table, b);
        ASSERT_FALSE(bKey.isEmpty());
        const QString path = QLatin1Char('/') + table.name;
        const QString bRow = QStringLiteral("%1?%2=eq.%3").arg(path, table.key, bKey);
        const QString aOwner = ownerValue(tables, table, a);
        const QString bOwner = ownerValue(tables, table, b);
        const QByteArray bOwnerValue = bOwner.toUtf8();
        const auto bRowCount = [&] {
            return superuserValue(QStringLiteral("select count(*) from public.%1 where %2::text = $1 and %3::text = $2")
                                      .arg(table.name, table.key, table.ownerColumn)
                                      .toUtf8(),
                                  {bKey.toUtf8(), bOwnerValue});
        };

        // Read: neither by key nor in the whole list.
        HttpReply reply = restCall("GET", bRow, {}, {}, a.token);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json().array().size(), 0) << reply.body.toStdString();
        reply = restCall("GET", path + QStringLiteral("?select=%1").arg(table.ownerColumn), {}, {}, a.token);
        for (const QJsonValue &row : reply.json().array())
            EXPECT_NE(row.toObject().value(table.ownerColumn).toString(), bOwner);

        // Update: B's row cannot be moved to A, nor changed.
        reply = restCall("PATCH", bRow, {{"Prefer", "return=representation"}},
                         QJsonDocument(QJsonObject{{table.ownerColumn, aOwner}}).toJson(), a.token);
        EXPECT_TRUE(reply.status == 200 && reply.json().array().isEmpty()) << reply.status << reply.body.toStdString();
        EXPECT_EQ(bRowCount(), "1");

        // Delete: nothing goes.
        reply = restCall("DELETE", bRow, {{"Prefer", "return=representation"}}, {}, a.token);
        EXPECT_TRUE(reply.status == 200 && reply.json().array().isEmpty()) << reply.status << reply.body.toStdString();
        EXPECT_EQ(bRowCount(), "1");

        // Insert into B's company (or as B): refused by the policies' checks.
        reply = restCall("POST", path, {}, QJsonDocument(sampleRow(tables, table, b)).toJson(), a.token);
        EXPECT_EQ(reply.status, 403) << reply.body.toStdString();
        EXPECT_EQ(reply.json()["code"].toString(), "42501");

        // Anonymous callers see no owner row at all.
        reply = restCall("GET", path);
        EXPECT_TRUE(reply.status == 401 || (reply.status == 200 && reply.json().array().isEmpty()))
            << reply.status << reply.body.toStdString();
        if (reply.status == 401) {
            EXPECT_EQ(reply.json()["code"].toString(), "42501");
        }
    }

    // A still reaches its own company.
    const HttpReply own = restCall("GET", QStringLiteral("/companies?select=id"), {}, {}, a.token);
    EXPECT_EQ(own.json(), QJsonDocument(QJsonArray{QJsonObject{{"id", a.companyId}}}));
}

} // namespace
