// Backup, restore and company reset against the real stack: a company with rows in every table goes
// through backup, reset, restore and backup again unchanged; a second restore changes nothing; a file
// naming another owner's rows writes nothing; members and paths the backend cannot take are reported;
// the reset leaves no row or stored file of the old company and nothing of another owner is touched.
#include "app/back_office/data_export/data_export_service.h"
#include "app/core/app_exception.h"
#include "app/core/ordered_json.h"
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "platform/supabase/storage_bucket.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// One row in every company table, linked as the program links them; documents carry `path`.
const QByteArray kSeed = R"SQL(
with cl as (insert into public.clients (company_id, name, email) values ($1::uuid, 'Zoë Café', 'zoe@example.com') returning id),
ci as (insert into public.client_interactions (client_id, type, summary) select id, 'call', 'Called' from cl returning id),
pr as (insert into public.products (company_id, name, unit_price) values ($1::uuid, 'Bolt', 1500.0) returning id),
tm as (insert into public.team_members (company_id, full_name, salary) values ($1::uuid, 'Thandi', 9000.5) returning id),
sh as (insert into public.shareholders (company_id, full_name) values ($1::uuid, 'Sipho') returning id),
tk as (insert into public.tickets (company_id, ticket_number, subject, client_id) select $1::uuid, 'T-1', 'Leak', id from cl returning id),
de as (insert into public.deals (company_id, title, source_ticket_id) select $1::uuid, 'Roof', id from tk returning id),
pj as (insert into public.projects (company_id, name, client_id) select $1::uuid, 'Build', id from cl returning id),
ta as (insert into public.tasks (project_id, title) select id, 'Dig' from pj returning id),
qu as (insert into public.quotes (company_id, quote_number, source_deal_id, total)
       select $1::uuid, 'Q-1', id, 1500 from de returning id),
qi as (insert into public.quote_items (quote_id, description, quantity, unit_price) select id, 'Bolt', 2, 750.25 from qu returning id),
iv as (insert into public.invoices (company_id, invoice_number, quote_id, source_project_id, total)
       select $1::uuid, 'I-1', qu.id, pj.id, 1500 from qu, pj returning id),
ii as (insert into public.invoice_items (invoice_id, description, quantity, unit_price) select id, 'Bolt', 2, 750.25 from iv returning id),
ex as (insert into public.expenses (company_id, amount, date, category, payroll_member_id)
       select $1::uuid, 115.5, '2025-01-05', 'travel', id from tm returning id),
dc as (insert into public.documents (company_id, name, category, shareholder_id, storage_path)
       select $1::uuid, 'ID copy', 'id', id, $2 from sh returning id),
ve as (insert into public.vehicles (company_id, registration, assigned_driver_id) select $1::uuid, 'CA 1', id from tm returning id),
ft as (insert into public.fleet_trips (company_id, vehicle_id, started_at) select $1::uuid, id, '2025-01-05T08:00:00Z' from ve returning id),
ff as (insert into public.fleet_fuel_logs (company_id, vehicle_id, filled_at, litres) select $1::uuid, id, '2025-01-05T09:00:00Z', 40.5 from ve returning id),
fm as (insert into public.fleet_maintenance (company_id, vehicle_id) select $1::uuid, id from ve returning id),
fi as (insert into public.fleet_inspections (company_id, vehicle_id, inspected_at) select $1::uuid, id, '2025-01-05T07:00:00Z' from ve returning id),
fc as (insert into public.fleet_incidents (company_id, vehicle_id, occurred_at) select $1::uuid, id, '2025-01-05T10:00:00Z' from ve returning id),
jc as (insert into public.job_cards (company_id, project_id, work_description, job_date, start_time, end_time)
       select $1::uuid, id, 'Digging', '2025-01-05', '08:00', '10:30' from pj returning id),
te as (insert into public.companion_time_entries (company_id, member_id, started_at) select $1::uuid, id, '2025-01-05T08:00:00Z' from tm returning id),
cp as (insert into public.companion_presence (company_id, member_id) select $1::uuid, id from tm returning id),
cn as (insert into public.companion_notifications (company_id, type, title) values ($1::uuid, 'note', 'Hello') returning id),
st as (insert into public.app_settings (company_id, bank_name) values ($1::uuid, 'Ubuntu Bank')
       on conflict (company_id) do update set bank_name = excluded.bank_name returning id)
select 1)SQL";

// Every public table that holds a company's rows, read from the catalogue.
QStringList companyTables()
{
    // Tables are found by their company_id column, so a new one joins the checks by itself;
    // without a row in the seed it then fails the backup test as missing from the file. The fixed
    // order lets digests taken at different times be compared.
    QStringList names;
    for (const auto &row : superuserRows("select table_name from information_schema.columns where table_schema = 'public' "
                                         "and column_name = 'company_id' order by 1"))
        names << QString::fromUtf8(row[0]);
    return names;
}

// A digest of every row an owner has, children included.
QByteArray digestOf(const QString &companyId)
{
    // Each row is hashed as text with all its columns, so even a row written again with equal
    // values shows up if its updated_at moves. Sorting by that text makes the order of storage
    // irrelevant, and a table without rows adds an empty string.
    QByteArray digest;
    for (const QString &table : companyTables())
        digest += superuserQuery(QStringLiteral("select coalesce(md5(string_agg(t::text, ',' order by t::text)), '') "
                                                "from public.%1 t where company_id = $1::uuid").arg(table).toUtf8(),
                                 {companyId.toUtf8()});
    // These children are reached through their parents; the parent only selects the owner, and
    // just the child's own columns go into the hash.
    for (const char *child : {"quote_items i join public.quotes p on p.id = i.quote_id",
                              "invoice_items i join public.invoices p on p.id = i.invoice_id",
                              "tasks i join public.projects p on p.id = i.project_id",
                              "client_interactions i join public.clients p on p.id = i.client_id"})
        digest += superuserQuery(QStringLiteral("select coalesce(md5(string_agg(i::text, ',' order by i::text)), '') "
                                                "from public.%1 where p.company_id = $1::uuid").arg(child).toUtf8(),
                                 {companyId.toUtf8()});
    return digest;
}

// Blanks what a restore may change: the company's identity and the backend's own stamps.
void blankStamps(JsonNode &node, const QString &member = {})
{
    // The member argument is the name under which the node was found, and empty at the root. It
    // lets the id of the company be blanked while the id of a client stays and has to survive the
    // restore.
    if (node.isObject()) {
        for (auto &[name, value] : node.members()) {
            // Values become null instead of being removed, so a missing or moved member still
            // shows when the documents are compared as text.
            if (name == u"company_id" || name == u"updated_at" || name == u"user_id"
                || (member == u"company" && (name == u"id" || name == u"created_at"))
                || (member == u"_meta" && name == u"created_at"))
                value = JsonNode();
            else
                blankStamps(value, name);
        }
    } else if (node.isArray()) {
        // Elements inherit the name of their array: a row inside clients is visited as "clients".
        for (JsonNode &element : node.elements())
            blankStamps(element, member);
    }
}

class BackupRestoreStackTest : public ::testing::Test {
protected:
    BackupRestoreStackTest()
    {
        // createBackup() delivers its result by sharing a file. The handler reads the content at
        // once, so the tests do not depend on how long that file stays on disk.
        FileShareService::setShareSheet([this](ShareRequest request) -> QCoro::Task<> {
            QFile file(request.filePath);
            file.open(QIODevice::ReadOnly);
            shared = file.readAll();
            sharedName = request.displayName;
            co_return;
        });
    }
    // The handler holds a pointer to this fixture and would outlive it if it stayed registered.
    ~BackupRestoreStackTest() override { FileShareService::setShareSheet({}); }

    // Signs up a new owner and returns the id of that owner's company, creating the company so
    // that rows can be seeded into it.
    QString signUp(const QString &tag)
    {
        session.signUpOwner(tag);
        // Without this the lookup below could answer with the cached company of the owner signed
        // in before.
        SupabaseService::clearCompanyIdCache();
        return *runTask(SupabaseService::getOrCreateCompanyId());
    }
    // Runs as superuser, so a document can be given any path, inside the company's folder or not.
    static void seed(const QString &companyId, const QString &documentPath)
    {
        superuserQuery(kSeed, {companyId.toUtf8(), documentPath.toUtf8()});
    }
    // Each call replaces the bytes in shared, so a test that wants to restore an earlier backup
    // has to read it before making the next one.
    JsonNode backup()
    {
        runTask(DataExportService::createBackup());
        std::optional<JsonNode> document = OrderedJson::parse(shared);
        EXPECT_TRUE(document.has_value());
        return document ? *document : JsonNode();
    }
    static supabase::StorageBucket bucket()
    {
        return SupabaseService::client().storage().from(QStringLiteral("compliance-docs"));
    }
    // Counts the entries in the storage tables instead of asking the bucket, so it works for an
    // owner who is not signed in. A company id is a UUID and holds no LIKE wildcard, so the
    // pattern matches just that folder.
    static int objectsIn(const QString &companyId)
    {
        return superuserQuery("select count(*) from storage.objects where bucket_id = 'compliance-docs' "
                              "and name like $1 || '/%'",
                              {companyId.toUtf8()})
            .toInt();
    }
    // Returns the message of the failure, or an empty string if the restore went through.
    // Exceptions of another type are not caught and fail the test.
    static QString restoreFailure(const QJsonObject &file)
    {
        try {
            runTask(DataExportService::restoreFromBackup(file));
        } catch (const AppException &error) {
            return error.message();
        }
        return {};
    }

    // A member, so each test starts with a session in which nobody has signed up yet.
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    QByteArray shared;
    QString sharedName;
};

TEST_F(BackupRestoreStackTest, BackupResetRestoreGivesTheSameFileAndASecondRestoreChangesNothing)
{
    const QString company = signUp(QStringLiteral("backup"));
    // This path lies outside the company's folder, yet the restore has to keep it: the list of
    // emptied paths is expected to be empty, and the comparison of both files includes the path.
    seed(company, QStringLiteral("manual/id-copy"));
    // Gives the company profile values of its own, so that losing them in the restore would show
    // in the second file.
    superuserQuery("update public.companies set name = 'Zoë Traders', vat_number = '4123' where id = $1::uuid",
                   {company.toUtf8()});

    const JsonNode first = backup();
    EXPECT_TRUE(sharedName.startsWith("kestrel_backup_")) << sharedName.toStdString();
    // The company and its settings are left out because the file holds each as a single object,
    // not as a list of rows.
    for (const QString &table : companyTables())
        if (table != u"companies" && table != u"app_settings") {
            const JsonNode *rows = first.find(table);
            ASSERT_TRUE(rows && rows->elements().size() == 1) << "missing from the file: " << table.toStdString();
        }
    // Both flags follow from links in the seed: the quote names the deal as its source and the
    // invoice names the project.
    EXPECT_TRUE(first.find(u"deals")->elements()[0].find(u"is_converted")->toBool());
    EXPECT_TRUE(first.find(u"projects")->elements()[0].find(u"is_converted")->toBool());
    EXPECT_EQ(first.find(u"quotes")->elements()[0].find(u"quote_items")->elements().size(), 1u);

    // Has to happen before the next backup() replaces the shared bytes.
    const QJsonObject file = DataExportService::readBackup(shared);
    EXPECT_EQ(runTask(DataExportService::deleteCurrentCompanyData()), 0);
    const RestoreReport report = runTask(DataExportService::restoreFromBackup(file));
    EXPECT_EQ(report.rowsOf("invoice_items"), 1);
    // Whatever the program writes into its own file, is_converted included, must not come back as
    // an unknown column.
    EXPECT_TRUE(report.droppedColumns.isEmpty()) << report.droppedColumns.keys().join(',').toStdString();
    EXPECT_TRUE(report.emptiedDocumentPaths.isEmpty());

    // Only looks the company up without creating one, so the id found here belongs to the company
    // that the restore made.
    const QString newCompany = *runTask(SupabaseService::getCompanyId());
    EXPECT_NE(newCompany, company) << "the reset made room for a new company";
    // A copy, because blanking changes the node in place; the same blanked copy is compared with
    // the second and the third backup.
    JsonNode expected = first;
    JsonNode second = backup();
    blankStamps(expected);
    blankStamps(second);
    EXPECT_EQ(OrderedJson::write(second).toStdString(), OrderedJson::write(expected).toStdString());

    // Taken before the same file is restored again. Unlike the compared documents, the digest
    // includes the stamps, so it also notices rows that were rewritten with equal values.
    const QByteArray before = digestOf(newCompany);
    runTask(DataExportService::restoreFromBackup(file));
    JsonNode third = backup();
    blankStamps(third);
    EXPECT_EQ(OrderedJson::write(third).toStdString(), OrderedJson::write(expected).toStdString());
    // Rows are matched by id on the second run; plain inserts would have left two clients here.
    EXPECT_EQ(superuserQuery("select count(*) from public.clients where company_id = $1::uuid", {newCompany.toUtf8()}), "1");
    EXPECT_EQ(digestOf(newCompany), before) << "rows equal to the stored ones are not written again";
}

TEST_F(BackupRestoreStackTest, AFileNamingAnotherOwnersRowsWritesNothing)
{
    // The other owner signs up first, so that the session belongs to the second owner when the
    // restores run.
    const QString other = signUp(QStringLiteral("owner-b"));
    seed(other, other + "/b-file.pdf");
    const QByteArray otherBefore = digestOf(other);
    const QString otherQuote = QString::fromUtf8(
        superuserQuery("select id::text from public.quotes where company_id = $1::uuid", {other.toUtf8()}));
    const QString otherItem = QString::fromUtf8(superuserQuery(
        "select i.id::text from public.quote_items i join public.quotes q on q.id = i.quote_id where q.company_id = $1::uuid",
        {other.toUtf8()}));

    // From here on the service calls act for this owner, whose company starts without clients.
    const QString company = signUp(QStringLiteral("owner-a"));
    const QString newQuote = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonObject meta{{"app", "Kestrel SA"}};
    // A row that is fine by itself. It is there to show that it does not stay behind when another
    // row of the file is refused.
    const QJsonObject client{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"name", "Mine"}};
    // The quote carries the id of a quote that belongs to the other owner.
    const QJsonObject takesARow{{"_meta", meta}, {"clients", QJsonArray{client}},
                                {"quotes", QJsonArray{QJsonObject{{"id", otherQuote}, {"quote_number", "Taken"}}}}};
    // Here the quote is new and belongs to the caller, but its item has the id of an item in the
    // other company. Checking the parents alone would let this one through.
    const QJsonObject takesAChild{
        {"_meta", meta}, {"clients", QJsonArray{client}},
        {"quotes", QJsonArray{QJsonObject{{"id", newQuote}, {"quote_number", "Q-9"},
                                          {"quote_items", QJsonArray{QJsonObject{{"id", otherItem}, {"quote_id", newQuote},
                                                                                 {"description", "Taken"}}}}}}}};
    // Large enough to reach the backend in parts.
    QJsonArray manyClients;
    // 2500 rows with 400 characters of notes each come to more than a million bytes.
    for (int i = 0; i < 2500; ++i)
        manyClients.append(QJsonObject{{"name", QStringLiteral("Client %1").arg(i)}, {"notes", QString(400, QLatin1Char('n'))}});
    QJsonObject takesARowAfterMany = takesARow;
    // Replaces the single client under the same key; the foreign quote stays in the file.
    takesARowAfterMany.insert("clients", manyClients);
    for (const QJsonObject &file : {takesARow, takesAChild, takesARowAfterMany}) {
        const QString message = restoreFailure(file);
        // The message has two parts: a general opening that points to the account, and further on
        // the actual reason.
        EXPECT_TRUE(message.startsWith("Could not restore backup. Please ensure you are signed in to the correct account"))
            << message.toStdString();
        EXPECT_TRUE(message.contains("This backup holds records of another company")) << message.toStdString();
        // The restore is all or nothing, also when the clients travelled in other parts than the
        // refused quote.
        EXPECT_EQ(superuserQuery("select count(*) from public.clients where company_id = $1::uuid", {company.toUtf8()}), "0")
            << "the rows before the failing one are gone with it";
    }

    // Into a company the restore itself makes (after a reset) the same files fail alike, and not
    // even the company is left behind.
    runTask(DataExportService::deleteCurrentCompanyData());
    // The company is gone at this point, so the check below goes by the user who would own a new
    // one.
    const QByteArray owner = SupabaseService::currentUser()->id.toUtf8();
    for (const QJsonObject &file : {takesARow, takesAChild, takesARowAfterMany}) {
        const QString message = restoreFailure(file);
        EXPECT_TRUE(message.contains("This backup holds records of another company")) << message.toStdString();
        // Because a failed restore leaves no company, each round of this loop starts from the same
        // state as the first.
        EXPECT_EQ(superuserQuery("select count(*) from public.companies where user_id = $1::uuid", {owner}), "0");
    }
    // Covers both loops: six refused restores and one reset did not change a single column of the
    // other owner's rows.
    EXPECT_EQ(digestOf(other), otherBefore);
}

// Large enough to reach the backend in parts, several at a time: children embedded in their
// parents, a row named twice, rows naming different columns, an unknown member, a foreign path and
// a table larger than one slice of the staging work.
TEST_F(BackupRestoreStackTest, ALargeFileInPartsKeepsEveryRowOnceAndReportsAsASmallOne)
{
    const QString company = signUp(QStringLiteral("large"));
    // Without braces, as PostgreSQL writes a uuid, so that ids can be compared as text.
    const auto uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    QJsonArray invoices;
    // 700 characters of notes and two items of 150 make at least 1000 bytes per invoice, so more
    // than 1.5 million for all of them.
    for (int i = 0; i < 1500; ++i) {
        const QString id = uuid();
        QJsonObject invoice{{"id", id}, {"invoice_number", QStringLiteral("I-%1").arg(i)}, {"client_name", "First"},
                            {"notes", QString(700, QLatin1Char('n'))}};
        QJsonArray items;
        for (int k = 0; k < 2; ++k)
            items.append(QJsonObject{{"id", uuid()}, {"invoice_id", id}, {"description", QString(150, QLatin1Char('d'))},
                                     {"sort_order", k}});
        // Inserted only when both items are in, because the object keeps its own copy of the array
        // and would not see later additions.
        invoice.insert("invoice_items", items);
        invoices.append(invoice);
    }
    // The first invoice again at the end, with other items under the same ids: the last one counts.
    QJsonObject again = invoices.at(0).toObject();
    again.insert("client_name", "Last");
    // Values taken out of a JSON array are copies, so each changed item has to be put back into
    // the array, and the array into the invoice.
    QJsonArray againItems = again.value("invoice_items").toArray();
    for (qsizetype k = 0; k < againItems.size(); ++k) {
        QJsonObject item = againItems.at(k).toObject();
        item.insert("description", "Last item");
        againItems.replace(k, item);
    }
    again.insert("invoice_items", againItems);
    // The list now has 1501 entries with 1500 different ids, and 3002 items with 3000 different
    // ids.
    invoices.append(again);
    // This row has a column fewer and an unknown member more than its neighbours, so rows sent
    // together do not share one set of columns.
    QJsonObject withoutNotes = invoices.at(1).toObject();
    withoutNotes.remove("notes");
    withoutNotes.insert("shoe_size", 9);
    invoices.replace(1, withoutNotes);
    const QString firstId = again.value("id").toString();
    const QString secondId = withoutNotes.value("id").toString();

    // More rows of one table than go to one slice of the staging work: every slice arrives.
    QJsonArray expenses;
    // The <= is intended: it makes one row more than a slice holds, so the last row needs a slice
    // of its own. The amounts all differ, which the count of distinct amounts further down relies
    // on.
    for (qsizetype i = 0; i <= DataExportService::kRowsPerSlice; ++i)
        expenses.append(QJsonObject{{"id", uuid()}, {"amount", double(i)}, {"date", "2025-01-05"}, {"category", "travel"}});

    const QJsonObject file{{"_meta", QJsonObject{{"app", "Kestrel SA"}}},
                           {"company", QJsonObject{{"name", "Large (Pty) Ltd"}}},
                           {"invoices", invoices},
                           {"expenses", expenses},
                           {"documents", QJsonArray{QJsonObject{{"id", uuid()}, {"name", "Deed"}, {"storage_path", "elsewhere/deed.pdf"}}}}};
    // Guards the premise: if the size of a request were raised, this file might go out whole and
    // the test would no longer cover parts.
    ASSERT_GT(QJsonDocument(file).toJson(QJsonDocument::Compact).size(), 2 * DataExportService::kRequestBytes);

    const RestoreReport report = runTask(DataExportService::restoreFromBackup(file));
    // Counts rows after the repeated ids are merged: 1501 entries give 1500 invoices.
    EXPECT_EQ(report.rowsOf("invoices"), 1500);
    EXPECT_EQ(report.rowsOf("invoice_items"), 3000);
    EXPECT_EQ(report.rowsOf("documents"), 1);
    EXPECT_EQ(report.rowsOf("expenses"), DataExportService::kRowsPerSlice + 1);
    // The unknown member is reported once under its table, although just one of the 1500 invoices
    // carries it.
    EXPECT_EQ(report.droppedColumns, (QMap<QString, QStringList>{{"invoices", {"shoe_size"}}}));
    EXPECT_EQ(report.emptiedDocumentPaths, QStringList{"elsewhere/deed.pdf"});

    const QByteArray id = company.toUtf8();
    // The report alone could be wrong, so the same numbers are now read from the database.
    EXPECT_EQ(superuserQuery("select count(*) from public.invoices where company_id = $1::uuid", {id}), "1500");
    EXPECT_EQ(superuserQuery("select count(*) from public.invoice_items i join public.invoices v on v.id = i.invoice_id "
                             "where v.company_id = $1::uuid",
                             {id}),
              "3000");
    // Joins the name and both descriptions into one value, so a mix of the first and the last
    // version of this invoice would show. Sorting by sort_order keeps the text stable.
    EXPECT_EQ(superuserQuery("select client_name || ' ' || string_agg(i.description, ',' order by i.sort_order) "
                             "from public.invoices v join public.invoice_items i on i.invoice_id = v.id "
                             "where v.id = $1::uuid group by v.client_name",
                             {firstId.toUtf8()}),
              "Last Last item,Last item");
    EXPECT_EQ(superuserQuery("select coalesce(notes, '(none)') from public.invoices where id = $1::uuid", {secondId.toUtf8()}),
              "(none)")
        << "a member a row leaves out keeps the column's default";
    // One less than 1500: only the changed invoice has no notes, and leaving them out there did
    // not affect the rows sent along with it.
    EXPECT_EQ(superuserQuery("select count(*) from public.invoices where company_id = $1::uuid and notes is not null", {id}),
              "1499");
    EXPECT_EQ(superuserQuery("select name from public.companies where id = $1::uuid", {id}), "Large (Pty) Ltd");
    // The amounts run from 0 to kRowsPerSlice, so a lost slice, or one sent in place of another,
    // would lower the number of distinct values.
    EXPECT_EQ(superuserQuery("select count(distinct amount) from public.expenses where company_id = $1::uuid", {id}),
              QByteArray::number(DataExportService::kRowsPerSlice + 1));

    // The same file again changes nothing and still reports every row.
    const QByteArray before = digestOf(company);
    // The file still has the unknown member and the foreign path. Dropping and emptying them again
    // must not count as a change to the stored rows.
    const RestoreReport second = runTask(DataExportService::restoreFromBackup(file));
    EXPECT_EQ(second.rowsOf("invoice_items"), 3000);
    EXPECT_EQ(digestOf(company), before);
}

TEST_F(BackupRestoreStackTest, UnknownMembersAndForeignPathsAreReported)
{
    const QString company = signUp(QStringLiteral("report"));
    const QString docId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The ids of the company, its user and the client's company are random, as in a file from
    // elsewhere. One document path lies outside the caller's folder and one inside.
    const QJsonObject file{
        {"_meta", QJsonObject{{"app", "Kestrel SA"}}},
        {"company", QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"name", "Renamed"},
                                {"user_id", QUuid::createUuid().toString(QUuid::WithoutBraces)}}},
        {"clients", QJsonArray{QJsonObject{{"name", "A"}, {"shoe_size", 9}, {"company_id", QUuid::createUuid().toString()}}}},
        {"documents", QJsonArray{QJsonObject{{"id", docId}, {"name", "Deed"}, {"storage_path", "someone-else/deed.pdf"}},
                                 QJsonObject{{"name", "Own"}, {"storage_path", company + "/own.pdf"}}}},
    };
    const RestoreReport report = runTask(DataExportService::restoreFromBackup(file));
    EXPECT_EQ(report.rowsOf("clients"), 1);
    // A foreign path does not cost the document its row: both rows arrive, and just the path is
    // emptied.
    EXPECT_EQ(report.rowsOf("documents"), 2);
    // The client's random company_id is not reported, although it is not used either; the list is
    // for columns the table does not have.
    EXPECT_EQ(report.droppedColumns, (QMap<QString, QStringList>{{"clients", {"shoe_size"}}}));
    EXPECT_EQ(report.emptiedDocumentPaths, QStringList{"someone-else/deed.pdf"});
    EXPECT_EQ(superuserQuery("select storage_path from public.documents where id = $1::uuid", {docId.toUtf8()}), "");
    EXPECT_EQ(superuserQuery("select name from public.companies where id = $1::uuid", {company.toUtf8()}), "Renamed")
        << "the profile lands on the caller's own row";
    // The client is found under the caller's company, so the company_id in the file was replaced.
    EXPECT_EQ(superuserQuery("select count(*) from public.clients where company_id = $1::uuid", {company.toUtf8()}), "1");
}

TEST_F(BackupRestoreStackTest, ResetLeavesNothingOfTheCompanyAndEverythingOfAnother)
{
    // The owner whose data must survive comes first; the later sign-up makes the session belong to
    // the one being reset.
    const QString other = signUp(QStringLiteral("keep"));
    seed(other, other + "/kept.pdf");
    // Uploaded while this owner is signed in, because bucket() uses the client of the current
    // session.
    runTask(bucket().upload(other + "/kept.pdf", "kept"));
    const QByteArray otherBefore = digestOf(other);

    const QString company = signUp(QStringLiteral("reset"));
    // The seeded document names a file that is never uploaded, so a document row without its
    // stored file must not stop the reset.
    seed(company, company + "/0-first.pdf");
    // Names run from 000-file.pdf to 149-file.pdf. Supabase lists 100 objects per page by default,
    // so 150 need more than one page.
    for (int i = 0; i < 150; ++i)
        runTask(bucket().upload(QStringLiteral("%1/%2-file.pdf").arg(company).arg(i, 3, 10, QLatin1Char('0')), "x"));
    // Confirms that the uploads arrived; without them the zero after the reset would prove
    // nothing.
    ASSERT_EQ(objectsIn(company), 150);

    EXPECT_EQ(runTask(DataExportService::deleteCurrentCompanyData()), 0);
    EXPECT_EQ(objectsIn(company), 0) << "every page of the folder is removed";
    for (const QString &table : companyTables())
        EXPECT_EQ(superuserQuery(QStringLiteral("select count(*) from public.%1 where company_id = $1::uuid").arg(table).toUtf8(),
                                 {company.toUtf8()}),
                  "0")
            << table.toStdString();
    // Checked by id on its own, because the loop above looks for the company through company_id.
    EXPECT_EQ(superuserQuery("select count(*) from public.companies where id = $1::uuid", {company.toUtf8()}), "0");
    EXPECT_EQ(digestOf(other), otherBefore);
    // The digest covers table rows only, so the other owner's stored file is counted separately.
    EXPECT_EQ(objectsIn(other), 1);
    // The test does not clear the cached company id here, so the reset itself has to see to it
    // that the old id is no longer returned.
    EXPECT_NE(*runTask(SupabaseService::getOrCreateCompanyId()), company) << "the next lookup makes a new company";
}

} // namespace
