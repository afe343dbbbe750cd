// Every owner table (a table of schema public under row-level security, found in the catalog so
// tables added by later migrations are covered too): one owner never reaches another's rows.
#include "tests/backend/rest/rest_test_support.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace kestrel::test;
using namespace kestrel::test::rest;

namespace {

// Reads the tables under row-level security from the catalog and uses that description to build
// rows for two owners, A and B, and to send requests with A's token against B's data. Rows are
// made as superuser, outside the policies under test; rowOf, ownerValue and sampleRow call one
// another so that a parent row exists before its child. The first test goes through plain table
// requests, the second through foreign keys, the third through remote procedures. Where a refusal
// alone proves too little, a digest or count of B's rows is compared as well.
struct Column {
    QString name;
    QString type;
    QString category;
    bool required; // not null and no default
};

// One table as the tests see it. With a company_id or user_id column, that column is the owner
// column and parent stays empty. Without one, a required reference to such a table takes its
// place: if a required quote_id refers to quotes, ownerColumn is quote_id and parent is quotes.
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

// Works in two passes. The first reads the catalog and picks each table's direct owner column; the
// second gives the remaining tables a parent. The second has to wait for the full list, since a
// child can sort before its parent: quote_items comes before quotes.
QList<OwnerTable> ownerTables()
{
    QList<OwnerTable> tables;
    // Takes ordinary and partitioned tables with row-level security. The coalesce on the
    // description matters: a table without a comment has a null there, and null <> 'test fixture'
    // would drop it from the list. Identity and generated columns are not marked required, since
    // the database fills them. Foreign keys over several columns are left out.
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
        // A table without foreign keys has a null here, which parses to an empty object and adds
        // nothing.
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
        // user_id is looked at only when there is no company_id, so a table with both belongs to
        // the company.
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
            // Columns come in table order and the first required reference that qualifies wins;
            // once a parent is set, later columns are passed over.
            if (!column.required || referenced.isEmpty() || !table.parent.isEmpty())
                continue;
            for (const OwnerTable &parent : tables) {
                // The parent must have an owner column of its own, not one gained in this loop.
                // That keeps the chain one level deep, which ownerDigest relies on with its single
                // subselect, and makes the result independent of the order of tables.
                if (parent.name == referenced && !parent.ownerColumn.isEmpty() && parent.parent.isEmpty()) {
                    table.ownerColumn = column.name;
                    table.parent = parent.name;
                }
            }
        }
    }
    return tables;
}

// The reference points into the caller's list, so that list must outlive it. An unknown name
// throws, which fails the running test, for instance when a table the procedure cases name is
// gone.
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
    // uuid and the JSON types are matched by name first, because the category letters tested below
    // do not single them out and they would end up with the plain text sample.
    if (column.type == QLatin1String("uuid"))
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (column.type == QLatin1String("json") || column.type == QLatin1String("jsonb"))
        return QJsonObject{};
    if (column.category == QLatin1String("N"))
        return 1;
    if (column.category == QLatin1String("B"))
        return false;
    // Times share category D with dates and timestamps, so they are tested first. The prefix fits
    // "time with time zone" and "time without time zone" but not "timestamp without time zone",
    // which goes on to the date below.
    if (column.type.startsWith(QLatin1String("time with")))
        return QStringLiteral("08:00");
    if (column.category == QLatin1String("D"))
        return QStringLiteral("2027-01-01");
    if (column.category == QLatin1String("A"))
        return QJsonArray{};
    return QStringLiteral("isolation-sample");
}

// Declared ahead because the calls form a circle: rowOf needs ownerValue, and ownerValue needs
// rowOf for a table with a parent.
QString rowOf(const QList<OwnerTable> &tables, const OwnerTable &table, const RestOwner &owner);

// What the owner column holds for this owner. For a child table that is the key of the owner's
// parent row, which is inserted on the way if it is not there yet; otherwise it is the company or
// user id, with no database access.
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
        // Optional columns stay out of the object, so the insert leaves them to their default or
        // null.
        if (!column.required)
            continue;
        // A required link to another owner table points at the owner's own row there.
        const QString referenced = table.foreignKeys.value(column.name);
        // A reference to the table itself is excluded because looking up its row would recurse
        // without end. The owner column is excluded because it is set after the loop. A reference
        // to a table outside the list gets an ordinary sample value.
        const bool ownerLink = !referenced.isEmpty() && referenced != table.name && column.name != table.ownerColumn
            && std::any_of(tables.cbegin(), tables.cend(), [&](const OwnerTable &t) { return t.name == referenced; });
        row.insert(column.name, ownerLink ? QJsonValue(rowOf(tables, tableNamed(tables, referenced), owner)) : sampleValue(column));
    }
    // Comes after the loop to replace the sample the loop put there when the owner column is
    // required; a random uuid would belong to nobody.
    row.insert(table.ownerColumn, ownerValue(tables, table, owner));
    // A stored file lies in its company's own folder.
    if (table.name == QLatin1String("documents"))
        row.insert(QStringLiteral("storage_path"), owner.companyId + QStringLiteral("/isolation-sample"));
    return row;
}

// B's row of the table, inserted as superuser when B has none yet (the company row exists).
QString rowOf(const QList<OwnerTable> &tables, const OwnerTable &table, const RestOwner &owner)
{
    // Table and column names cannot be bound as parameters, so they are put in as text, while $1
    // passes through arg() untouched. The casts to text let one text parameter compare with a key
    // of another type.
    const QByteArray select = QStringLiteral("select %1::text from public.%2 where %3::text = $1 limit 1")
                                  .arg(table.key, table.name, table.ownerColumn)
                                  .toUtf8();
    // For a child table this may insert the parent row, so it exists before the child's foreign
    // key is checked.
    const QByteArray ownerKey = ownerValue(tables, table, owner).toUtf8();
    QByteArray key = superuserValue(select, {ownerKey});
    if (key.isEmpty()) {
        // Only the columns present in the object are named in the insert. json_populate_record
        // converts their JSON values to the table's column types, and naming all columns would
        // write null over the defaults.
        const QJsonObject row = sampleRow(tables, table, owner);
        const QString columns = row.keys().join(QStringLiteral(", "));
        superuserValue(QStringLiteral("insert into public.%1 (%2) select %2 from json_populate_record(null::public.%1, $1::json)")
                           .arg(table.name, columns)
                           .toUtf8(),
                       {QJsonDocument(row).toJson(QJsonDocument::Compact)});
        // Read back because the key may come from a column default, in which case the row built
        // above does not contain it. Still empty means that the owner has no row here.
        key = superuserValue(select, {ownerKey});
    }
    return QString::fromUtf8(key);
}

// A fingerprint of every row `owner` has in every owner table, to see that nothing of it changed.
QByteArray ownerDigest(const QList<OwnerTable> &tables, const RestOwner &owner)
{
    // Makes one md5 per table, in list order. It inserts nothing: ownerValue is called here just
    // for tables without a parent, where it returns a plain id. So taking a digest does not change
    // what it measures.
    QStringList parts;
    for (const OwnerTable &table : tables) {
        QString condition;
        if (table.parent.isEmpty()) {
            condition = QStringLiteral("t.%1::text = '%2'").arg(table.ownerColumn, ownerValue(tables, table, owner));
        } else {
            const OwnerTable &parent = tableNamed(tables, table.parent);
            // Covers the children of all of the owner's parent rows, not just of the one row that
            // rowOf picks.
            condition = QStringLiteral("t.%1 in (select p.%2 from public.%3 p where p.%4::text = '%5')")
                            .arg(table.ownerColumn, parent.key, parent.name, parent.ownerColumn, ownerValue(tables, parent, owner));
        }
        // Ordering by key keeps the text the same from run to run. Without the coalesce a table
        // with no rows would give null, which concat_ws leaves out, and the remaining hashes would
        // move up a place.
        parts.append(QStringLiteral("(select md5(coalesce(json_agg(t order by t.%1)::text, '')) from public.%2 t where %3)")
                         .arg(table.key, table.name, condition));
    }
    // One statement for all tables, so they are read from the same snapshot.
    return superuserValue(QStringLiteral("select concat_ws(',', %1)").arg(parts.join(QStringLiteral(", "))).toUtf8());
}

// For each table B gets a row, then A tries to read, count, embed, overwrite, move, delete and add
// rows in B's name. The rows stay in place, so later tables reuse the parents made for earlier
// ones.
TEST(RestOwnerIsolation, NoOwnerReachesAnotherOwnersRows)
{
    const QList<OwnerTable> tables = ownerTables();
    // An empty list would let the loop below pass without a single request.
    ASSERT_FALSE(tables.isEmpty());
    const RestOwner a = RestOwner::create();
    const RestOwner b = RestOwner::create();

    for (const OwnerTable &table : tables) {
        SCOPED_TRACE(table.name.toStdString());
        ASSERT_FALSE(table.key.isEmpty()) << "owner tables have a single-column primary key";
        ASSERT_FALSE(table.ownerColumn.isEmpty()) << "owner tables carry company_id or user_id, or hang off one";
        // B's row has to exist, or the empty answers expected below would prove nothing.
        const QString bKey = rowOf(tables, table, b);
        ASSERT_FALSE(bKey.isEmpty());
        const QString path = QLatin1Char('/') + table.name;
        const QString bRow = QStringLiteral("%1?%2=eq.%3").arg(path, table.key, bKey);
        // For a child table this creates A's own parent row, which gives the update below a real
        // row to move B's row to.
        const QString aOwner = ownerValue(tables, table, a);
        const QString bOwner = ownerValue(tables, table, b);
        const QByteArray bOwnerValue = bOwner.toUtf8();
        // Matches key and owner together as superuser, so a row that still exists but was handed
        // to A counts as 0.
        const auto bRowCount = [&] {
            return superuserValue(QStringLiteral("select count(*) from public.%1 where %2::text = $1 and %3::text = $2")
                                      .arg(table.name, table.key, table.ownerColumn)
                                      .toUtf8(),
                                  {bKey.toUtf8(), bOwnerValue});
        };

        // Read: neither by key nor in the whole list.
        HttpReply reply = restCall("GET", bRow, {}, {}, a.token);
        // Row-level security filters on read instead of raising an error, so a hidden row looks
        // like an empty result with status 200.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json().array().size(), 0) << reply.body.toStdString();
        reply = restCall("GET", path + QStringLiteral("?select=%1").arg(table.ownerColumn), {}, {}, a.token);
        for (const QJsonValue &row : reply.json().array())
            EXPECT_NE(row.toObject().value(table.ownerColumn).toString(), bOwner);

        // Count: B's row counts for nothing.
        reply = restCall("GET", bRow, {{"Prefer", "count=exact"}}, {}, a.token);
        // The total follows the slash in Content-Range. A total of ten, as in "0-9/10", ends in
        // "/10" and does not match.
        EXPECT_TRUE(reply.header("content-range").endsWith("/0")) << reply.header("content-range").toStdString();
        // HEAD has no body, so the header is the one place where B's row could show.
        reply = restCall("HEAD", bRow, {{"Prefer", "count=exact"}}, {}, a.token);
        EXPECT_TRUE(reply.header("content-range").endsWith("/0")) << reply.header("content-range").toStdString();

        // Embed: from every table this one links to, and back, B's row never shows.
        for (auto link = table.foreignKeys.cbegin(); link != table.foreignKeys.cend(); ++link) {
            // The three queries embed this table in the linked one, embed the linked one in this
            // table, and ask for linked rows joined to exactly B's row. With !inner a linked row
            // without a match drops out, so a visible B row would bring its linked row into the
            // answer.
            for (const QString &query : {QStringLiteral("/%1?select=*,%2(*)").arg(link.value(), table.name),
                                         QStringLiteral("/%1?select=*,%2(*)").arg(table.name, link.value()),
                                         QStringLiteral("/%1?select=*,%2!inner(*)&%2.%3=eq.%4").arg(link.value(), table.name, table.key, bKey)}) {
                reply = restCall("GET", query, {}, {}, a.token);
                // Searches the raw body, so an id quoted in an error message is caught as well as
                // one in a row.
                EXPECT_FALSE(reply.body.contains(bKey.toUtf8())) << query.toStdString();
                EXPECT_FALSE(reply.body.contains(bOwnerValue)) << query.toStdString();
            }
        }

        // Upsert over B's key: refused, and B's row stays as it was.
        const QByteArray before = ownerDigest(tables, b);
        // A complete row in A's name that carries B's key. The owner column is one A may write, so
        // the clash with B's existing row is what the request is tested on.
        QJsonObject overB = sampleRow(tables, table, a);
        overB.insert(table.key, bKey);
        for (const char *resolution : {"resolution=merge-duplicates", "resolution=ignore-duplicates"}) {
            reply = restCall("POST", path + QStringLiteral("?on_conflict=") + table.key, {{"Prefer", resolution}},
                             QJsonDocument(overB).toJson(), a.token);
            // Either outcome will do: an error, or no returned rows, as when ignore-duplicates
            // skips the conflicting row. The digest then has to match in both cases.
            EXPECT_TRUE(reply.status >= 400 || reply.json().array().isEmpty()) << resolution << ' ' << reply.status << reply.body.toStdString();
            EXPECT_EQ(ownerDigest(tables, b), before) << resolution;
        }

        // Update: B's row cannot be moved to A, nor changed.
        reply = restCall("PATCH", bRow, {{"Prefer", "return=representation"}},
                         QJsonDocument(QJsonObject{{table.ownerColumn, aOwner}}).toJson(), a.token);
        // The policy hides B's row from the update, so it matches nothing and succeeds with an
        // empty list. Asking for the representation makes a changed row show up in the body.
        EXPECT_TRUE(reply.status == 200 && reply.json().array().isEmpty()) << reply.status << reply.body.toStdString();
        EXPECT_EQ(bRowCount(), "1");

        // Delete: nothing goes.
        reply = restCall("DELETE", bRow, {{"Prefer", "return=representation"}}, {}, a.token);
        EXPECT_TRUE(reply.status == 200 && reply.json().array().isEmpty()) << reply.status << reply.body.toStdString();
        EXPECT_EQ(bRowCount(), "1");

        // Insert into B's company (or as B): refused by the policies' checks.
        reply = restCall("POST", path, {}, QJsonDocument(sampleRow(tables, table, b)).toJson(), a.token);
        // Here the new row itself breaks the policy, and PostgreSQL raises an error instead of
        // filtering: 42501, insufficient privilege, passed on as 403.
        EXPECT_EQ(reply.status, 403) << reply.body.toStdString();
        EXPECT_EQ(reply.json()["code"].toString(), "42501");

        // Anonymous callers see no owner row at all.
        reply = restCall("GET", path);
        // Two answers are right: 401 when the anonymous role may not read the table, or an empty
        // list when it may but the policies leave no rows.
        EXPECT_TRUE(reply.status == 401 || (reply.status == 200 && reply.json().array().isEmpty()))
            << reply.status << reply.body.toStdString();
        if (reply.status == 401) {
            EXPECT_EQ(reply.json()["code"].toString(), "42501");
        }
    }

    // A still reaches its own company.
    const HttpReply own = restCall("GET", QStringLiteral("/companies?select=id"), {}, {}, a.token);
    // The counterpart to the empty answers above: A's token does work and shows exactly one
    // company. With a token that reached nothing, many of the earlier checks would pass as well.
    EXPECT_EQ(own.json(), QJsonDocument(QJsonArray{QJsonObject{{"id", a.companyId}}}));
}

// A foreign key is checked without row-level security, so a link to another owner's row must be
// refused exactly like a link to a row that does not exist: the answer tells nothing about which
// ids exist elsewhere. Every single-column foreign key between owner tables, from the catalog.
TEST(RestOwnerIsolation, ALinkToAnotherOwnersRowAnswersAsAnUnknownId)
{
    const QList<OwnerTable> tables = ownerTables();
    const RestOwner a = RestOwner::create();
    const RestOwner b = RestOwner::create();
    // Counts the links tried, so that the test cannot pass because the catalog gave none.
    int links = 0;
    for (const OwnerTable &table : tables) {
        for (auto link = table.foreignKeys.cbegin(); link != table.foreignKeys.cend(); ++link) {
            // References to tables that are not in the owner list are skipped; they have no row of
            // B to point at.
            const auto target = std::find_if(tables.cbegin(), tables.cend(), [&](const OwnerTable &t) { return t.name == link.value(); });
            if (target == tables.cend())
                continue;
            SCOPED_TRACE((table.name + QLatin1Char('.') + link.key()).toStdString());
            ++links;
            // The patched row is A's own, so a refusal comes from the new link value and not from
            // a row A cannot see.
            const QString aRow = QStringLiteral("/%1?%2=eq.%3").arg(table.name, table.key, rowOf(tables, table, a));
            const QString bTarget = rowOf(tables, *target, b);
            // A fresh uuid stands for no row but has the same form as a real id, so both requests
            // get equally far before they are refused.
            const QString unknown = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const HttpReply foreign = restCall("PATCH", aRow, {{"Prefer", "return=representation"}},
                                               QJsonDocument(QJsonObject{{link.key(), bTarget}}).toJson(), a.token);
            const HttpReply missing = restCall("PATCH", aRow, {{"Prefer", "return=representation"}},
                                               QJsonDocument(QJsonObject{{link.key(), unknown}}).toJson(), a.token);
            EXPECT_GE(foreign.status, 400) << foreign.body.toStdString();
            // Equal status and code are not enough, because the message could still differ. Each
            // body has its own id replaced by "<id>" below, and what remains must be the same
            // text.
            EXPECT_EQ(foreign.status, missing.status) << foreign.body.toStdString() << " / " << missing.body.toStdString();
            EXPECT_EQ(foreign.json()["code"], missing.json()["code"]);
            EXPECT_EQ(QString::fromUtf8(foreign.body).replace(bTarget, QStringLiteral("<id>")),
                      QString::fromUtf8(missing.body).replace(unknown, QStringLiteral("<id>")));
        }
    }
    // Needs at least six links, which also fails the test if most foreign keys stop being found.
    EXPECT_GT(links, 5);
}

// Every remote procedure an owner may call, found in the catalog: none reaches another owner's
// data. A procedure added without a case here fails the test until it gets one.
TEST(RestOwnerIsolation, NoProcedureReachesAnotherOwnersData)
{
    const QList<OwnerTable> tables = ownerTables();
    const RestOwner a = RestOwner::create();
    const RestOwner b = RestOwner::create();
    // B's rows are made before the first digest is taken, so the cases have real ids to aim at and
    // the setup does not show up as a change.
    const QString bQuote = rowOf(tables, tableNamed(tables, QStringLiteral("quotes")), b);
    const QString bInvoice = rowOf(tables, tableNamed(tables, QStringLiteral("invoices")), b);
    const QString bQuoteItem = rowOf(tables, tableNamed(tables, QStringLiteral("quote_items")), b);
    const QString bInvoiceItem = rowOf(tables, tableNamed(tables, QStringLiteral("invoice_items")), b);
    // A's own documents let some cases use a valid parent, so the refusal has to come from B's
    // item, quote or invoice inside it.
    const QString aQuote = rowOf(tables, tableNamed(tables, QStringLiteral("quotes")), a);
    const QString aInvoice = rowOf(tables, tableNamed(tables, QStringLiteral("invoices")), a);
    // The key is not needed; the row gives B settings that a reset or a restore could wrongly
    // touch.
    rowOf(tables, tableNamed(tables, QStringLiteral("app_settings")), b);
    const QString bVehicle = rowOf(tables, tableNamed(tables, QStringLiteral("vehicles")), b);
    const QString bMaintenance = rowOf(tables, tableNamed(tables, QStringLiteral("fleet_maintenance")), b);
    // B has a member due for pay, which A's payroll run must not book.
    rowOf(tables, tableNamed(tables, QStringLiteral("team_members")), b);
    // Without a salary and pay date on B's member, a payroll run that ignored the company could
    // leave B unchanged just because nothing was due.
    superuserValue("update public.team_members set salary = 1000, pay_date = 1, joined_at = '2020-01-01' where company_id = $1",
                   {b.companyId.toUtf8()});

    // Sends each procedure call with A's token; no case runs as B.
    const auto call = [&](const QString &name, const QJsonObject &arguments) {
        return restCall("POST", QStringLiteral("/rpc/") + name, {{"Content-Type", "application/json"}},
                        QJsonDocument(arguments).toJson(QJsonDocument::Compact), a.token);
    };
    // The id is inserted last, so it replaces an id that extra might carry.
    const auto document = [](const QString &id, const QJsonObject &extra) {
        QJsonObject row = extra;
        row.insert(QStringLiteral("id"), id);
        return row;
    };
    // Each case makes A's attempts on B's data; the digest of B's rows is compared around them.
    const QHash<QString, std::function<void()>> cases{
        {QStringLiteral("save_quote"),
         [&] {
             EXPECT_GE(call("save_quote", {{"p_quote", document(bQuote, {{"notes", "taken"}})}, {"p_items", QJsonArray{}}}).status, 400);
             // Same quote of B, but the payload claims A's company. Naming a company one belongs
             // to must not open a row that lies elsewhere.
             EXPECT_GE(call("save_quote", {{"p_quote", document(bQuote, {{"company_id", a.companyId}})}, {"p_items", QJsonArray{}}}).status, 400);
             // The quote is A's own and the item in it carries the id of B's item, so a check of
             // the quote alone would let this through.
             EXPECT_GE(call("save_quote", {{"p_quote", document(aQuote, {})},
                                           {"p_items", QJsonArray{QJsonObject{{"id", bQuoteItem}, {"description", "taken"}}}}})
                           .status,
                       400);
         }},
        {QStringLiteral("save_invoice"),
         [&] {
             EXPECT_GE(call("save_invoice", {{"p_invoice", document(bInvoice, {{"notes", "taken"}})}, {"p_items", QJsonArray{}}}).status, 400);
             // A's invoice with a link to B's quote: the refusal has to come from the link, as the
             // document is A's.
             EXPECT_GE(call("save_invoice", {{"p_invoice", document(aInvoice, {{"quote_id", bQuote}})}, {"p_items", QJsonArray{}}}).status, 400);
             EXPECT_GE(call("save_invoice", {{"p_invoice", document(aInvoice, {})},
                                             {"p_items", QJsonArray{QJsonObject{{"id", bInvoiceItem}, {"description", "taken"}}}}})
                           .status,
                       400);
         }},
        {QStringLiteral("convert_quote_to_invoice"),
         [&] {
             // A new id keeps the target free of conflicts, so the first call can fail only on its
             // source, B's quote. The second turns it round: A's quote as source and B's existing
             // invoice as target.
             const QString newInvoice = QUuid::createUuid().toString(QUuid::WithoutBraces);
             EXPECT_GE(call("convert_quote_to_invoice", {{"p_quote_id", bQuote},
                                                         {"p_invoice", document(newInvoice, {{"company_id", a.companyId}})},
                                                         {"p_items", QJsonArray{}}})
                           .status,
                       400);
             EXPECT_GE(call("convert_quote_to_invoice", {{"p_quote_id", aQuote}, {"p_invoice", document(bInvoice, {{"notes", "taken"}})},
                                                         {"p_items", QJsonArray{}}})
                           .status,
                       400);
         }},
        {QStringLiteral("record_invoice_payment"),
         [&] {
             const HttpReply reply = call("record_invoice_payment", {{"p_invoice_id", bInvoice}, {"p_amount", 5},
                                                                     {"p_payment_method", "eft"}, {"p_paid_at", "2027-01-01T00:00:00Z"}});
             // An empty result is accepted beside an error, since an update that finds no visible
             // invoice need not fail. The digest shows whether the payment reached B.
             EXPECT_TRUE(reply.status >= 400 || reply.json().array().isEmpty()) << reply.body.toStdString();
         }},
        {QStringLiteral("reset_current_company_data"),
         [&] { EXPECT_LT(call("reset_current_company_data", {}).status, 300) << "A's own reset only"; }},
        {QStringLiteral("restore_company_backup"),
         [&] {
             // One backup names B's quote directly. The other nests B's item under a quote with a
             // new id, where checking just the top level would miss it.
             const QString newQuote = QUuid::createUuid().toString(QUuid::WithoutBraces);
             const QJsonObject takesARow{{"quotes", QJsonArray{document(bQuote, {{"quote_number", "taken"}})}}};
             const QJsonObject takesAChild{
                 {"quotes", QJsonArray{document(newQuote, {{"quote_number", "Q-9"},
                                                           {"quote_items", QJsonArray{document(bQuoteItem, {{"quote_id", newQuote},
                                                                                                             {"description", "taken"}})}}})}}};
             EXPECT_GE(call("restore_company_backup", {{"p_backup", takesARow}}).status, 400);
             EXPECT_GE(call("restore_company_backup", {{"p_backup", takesAChild}}).status, 400);
             // The rows here carry B's company id but no row id of B. The call has to succeed, and
             // the digest taken after the case shows that nothing was added to or changed in B's
             // company.
             const QJsonObject namesB{{"clients", QJsonArray{QJsonObject{{"name", "Mine"}, {"company_id", b.companyId}}}},
                                      {"app_settings", QJsonObject{{"company_id", b.companyId}, {"bank_name", "taken"}}}};
             EXPECT_EQ(call("restore_company_backup", {{"p_backup", namesB}}).status, 200) << "written into A's company";
         }},
        {QStringLiteral("stage_backup_rows"),
         [&] {
             const QString restore = QUuid::createUuid().toString(QUuid::WithoutBraces);
             // Staging does not refuse B's id; it answers with success. The refusal is expected
             // from the restore that follows.
             EXPECT_LT(call("stage_backup_rows", {{"p_restore", restore}, {"p_table", "quotes"},
                                                  {"p_rows", QJsonArray{document(bQuote, {{"quote_number", "taken"}})}}})
                           .status,
                       300) << "kept for A's own restore only";
             // The backup argument is empty and the restore id is the staged one, so B's quote can
             // only come from the staged rows.
             EXPECT_GE(call("restore_company_backup", {{"p_backup", QJsonObject{}}, {"p_restore", restore}}).status, 400);
         }},
        {QStringLiteral("add_cash_deposit"), [&] { EXPECT_EQ(call("add_cash_deposit", {{"amount", 5}}).status, 200); }},
        {QStringLiteral("create_payroll_expenses"), [&] { EXPECT_EQ(call("create_payroll_expenses", {}).status, 200); }},
        {QStringLiteral("add_maintenance_record"),
         [&] {
             // Optional arguments are passed as explicit nulls, so the call names the full
             // argument list and the refusal comes from B's vehicle, not from a missing argument.
             EXPECT_GE(call("add_maintenance_record", {{"p_vehicle_id", bVehicle}, {"p_maintenance_type", "service"},
                                                       {"p_description", "taken"}, {"p_scheduled_date", "2030-01-01"},
                                                       {"p_odometer_at_service", QJsonValue()}, {"p_cost", 1},
                                                       {"p_vendor", QJsonValue()}, {"p_invoice_ref", QJsonValue()},
                                                       {"p_notes", QJsonValue()}, {"p_update_next_due", true}})
                           .status,
                       400);
         }},
        {QStringLiteral("edit_maintenance_record"),
         [&] {
             // The values describe a valid completed service, which leaves B's record id as the
             // reason to refuse.
             EXPECT_GE(call("edit_maintenance_record", {{"p_id", bMaintenance}, {"p_maintenance_type", "service"},
                                                        {"p_description", "taken"}, {"p_scheduled_date", "2030-01-01"},
                                                        {"p_completed_date", "2030-01-01"}, {"p_odometer_at_service", 1},
                                                        {"p_cost", 1}, {"p_vendor", QJsonValue()}, {"p_invoice_ref", QJsonValue()},
                                                        {"p_notes", QJsonValue()}, {"p_update_next_due", true}})
                           .status,
                       400);
         }},
        {QStringLiteral("advance_maintenance_record"),
         [&] {
             EXPECT_GE(call("advance_maintenance_record", {{"p_id", bMaintenance}, {"p_status", "completed"}, {"p_today", "2030-01-01"}}).status,
                       400);
         }},
        {QStringLiteral("cancel_maintenance_record"),
         [&] { EXPECT_GE(call("cancel_maintenance_record", {{"p_id", bMaintenance}}).status, 400); }},
    };

    // Leaves out trigger functions, aggregates and procedures in the SQL sense, functions the
    // signed-in role may not execute, and those that belong to an extension. The coalesce keeps
    // functions without a comment in the list.
    const auto procedures = superuserRows(R"SQL(
        select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace
         where n.nspname = 'public' and p.prorettype <> 'trigger'::regtype and p.prokind = 'f'
           and has_function_privilege('authenticated', p.oid, 'execute')
           and not exists (select 1 from pg_depend d where d.objid = p.oid and d.deptype = 'e')
           and coalesce(obj_description(p.oid, 'pg_proc'), '') <> 'test fixture'
         order by 1)SQL");
    // With no procedures found, the loop would check nothing and still pass.
    ASSERT_FALSE(procedures.isEmpty());
    for (const auto &row : procedures) {
        const QString name = QString::fromUtf8(row[0]);
        SCOPED_TRACE(name.toStdString());
        // The cases run in the order of the query, by name, not in the order written above.
        // Overloads share a name, so their case runs once for each of them.
        const auto it = cases.constFind(name);
        if (it == cases.constEnd()) {
            // Records the failure and goes on, so that one run reports all procedures that lack a
            // case and still checks the others.
            ADD_FAILURE() << "no cross-owner case for the procedure " << name.toStdString();
            continue;
        }
        // Taken anew for each procedure, so a change is reported under the one that made it. Only
        // B's rows are covered; a case is free to change A's data, as the reset does.
        const QByteArray before = ownerDigest(tables, b);
        (*it)();
        EXPECT_EQ(ownerDigest(tables, b), before);
    }
}

} // namespace
