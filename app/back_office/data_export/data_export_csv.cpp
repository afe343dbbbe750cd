// The CSV exports and the document package of the data export service.
#include "app/back_office/data_export/csv_export_rows.h"
#include "app/back_office/data_export/data_export_service.h"
#include "app/back_office/data_export/document_package.h"
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "app/settings/company_settings.h"
#include "app/settings/documents_service.h"
#include "platform/supabase/supabase_client.h"

#include <iterator>
#include <vector>

namespace kestrel {

namespace {

const QString kBucket = QStringLiteral("compliance-docs");
const QString kCompanyId = QStringLiteral("company_id");

QCoro::Task<QString> exportCompanyId()
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("No company found for export"));
    co_return *companyId;
}

// The id comes by value because a coroutine keeps its parameters in its own frame; a reference
// could outlive the caller's string while the query is under way. The limit of one row fits
// singleRowOf, which reads the answer and throws when more rows came.
QCoro::Task<QByteArray> companyRow(supabase::SupabaseClient *client, QString companyId)
{
    co_return co_await client->from(QStringLiteral("companies"))
        .select()
        .eq(QStringLiteral("id"), companyId)
        .limit(1)
        .executeText();
}

// The instant is moved to the local zone before its day is taken. At 23:30 UTC on 30 June, a zone
// two hours ahead already gives 1 July, and the file name has to carry that day.
QDate today()
{
    return Clock::now().toTimeZone(Clock::localZone()).date();
}

} // namespace

// Reads go out in two waves: first the tables filtered by company, then the interactions, which
// need the client ids of the first wave. The CSV is built only when all answers are in, so a
// failed read shares no partial file.
QCoro::Task<> DataExportService::exportAllBusinessData()
{
    const QString companyId = co_await exportCompanyId();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The answers are kept as sent, so a real such as 1500.0 is not written back as 1500.
    const auto rows = [client, companyId](const QString &table, const QString &columns, const QString &orderBy) {
        // A QCoro task starts running when it is made, so calling this lambda sends the query at
        // once, and awaiting the task later only collects the answer.
        return client->from(table)
            .select(columns)
            .eq(kCompanyId, companyId)
            .order(orderBy, false, false)
            .executeText();
    };
    const QString all = QStringLiteral("*");
    // Started together, awaited in turn.
    QCoro::Task<QByteArray> company = companyRow(client, companyId);
    QCoro::Task<QByteArray> settings =
        client->from(QStringLiteral("app_settings")).select().eq(kCompanyId, companyId).limit(1).executeText();
    QCoro::Task<QByteArray> deals = rows(QStringLiteral("deals"), all, QStringLiteral("created_at"));
    QCoro::Task<QByteArray> products = rows(QStringLiteral("products"), all, QStringLiteral("name"));
    // The embedded select brings the quotes with their items in one answer, so no second read by
    // quote id is needed; invoices and projects work the same way.
    QCoro::Task<QByteArray> quotes =
        rows(QStringLiteral("quotes"), QStringLiteral("*,quote_items(*)"), QStringLiteral("created_at"));
    QCoro::Task<QByteArray> invoices =
        rows(QStringLiteral("invoices"), QStringLiteral("*,invoice_items(*)"), QStringLiteral("created_at"));
    QCoro::Task<QByteArray> expenses = rows(QStringLiteral("expenses"), all, QStringLiteral("date"));
    QCoro::Task<QByteArray> projects =
        rows(QStringLiteral("projects"), QStringLiteral("*,tasks(*)"), QStringLiteral("created_at"));
    QCoro::Task<QByteArray> shareholders = rows(QStringLiteral("shareholders"), all, QStringLiteral("full_name"));
    QCoro::Task<QByteArray> documents = rows(QStringLiteral("documents"), all, QStringLiteral("uploaded_at"));
    QCoro::Task<QByteArray> tickets = rows(QStringLiteral("tickets"), all, QStringLiteral("created_at"));
    QCoro::Task<QByteArray> team = rows(QStringLiteral("team_members"), all, QStringLiteral("created_at"));
    QCoro::Task<QByteArray> clients = rows(QStringLiteral("clients"), all, QStringLiteral("name"));

    BusinessTables tables;
    // Moving the task lets the await take the answer out instead of copying it. An answer of the
    // wrong shape throws here and ends the export.
    tables.company = CsvExportRows::singleRowOf(co_await std::move(company));
    tables.appSettings = CsvExportRows::singleRowOf(co_await std::move(settings));
    tables.deals = CsvExportRows::rowsOf(co_await std::move(deals));
    tables.products = CsvExportRows::rowsOf(co_await std::move(products));
    tables.quotes = CsvExportRows::rowsOf(co_await std::move(quotes));
    tables.invoices = CsvExportRows::rowsOf(co_await std::move(invoices));
    tables.expenses = CsvExportRows::rowsOf(co_await std::move(expenses));
    tables.projects = CsvExportRows::rowsOf(co_await std::move(projects));
    tables.shareholders = CsvExportRows::rowsOf(co_await std::move(shareholders));
    tables.documents = CsvExportRows::rowsOf(co_await std::move(documents));
    tables.tickets = CsvExportRows::rowsOf(co_await std::move(tickets));
    tables.teamMembers = CsvExportRows::rowsOf(co_await std::move(team));
    tables.clients = CsvExportRows::rowsOf(co_await std::move(clients));

    // The interactions of those clients: one read per client, all at once, joined in client order.
    std::vector<QCoro::Task<QByteArray>> interactionReads;
    interactionReads.reserve(tables.clients.size());
    for (const JsonNode &row : tables.clients) {
        const JsonNode *clientId = row.find(u"id");
        interactionReads.push_back(client->from(QStringLiteral("client_interactions"))
                                       .select()
                                       .eq(QStringLiteral("client_id"), clientId ? clientId->scalarText() : QString())
                                       .order(QStringLiteral("date"), false, false)
                                       .executeText());
    }
    for (auto &read : interactionReads) {
        // The answers may arrive in any order, but each is awaited in its client's place: if the
        // second client's answer comes first, it waits until the first client's rows have been
        // appended.
        CsvRows interactions = CsvExportRows::rowsOf(co_await std::move(read));
        std::move(interactions.begin(), interactions.end(), std::back_inserter(tables.clientInteractions));
    }

    // allData takes the tables by value and changes them, splitting off children and setting
    // conversion marks, so moving them in saves a copy of all rows; `tables` must not be read
    // after this.
    const QByteArray bytes = CsvExportRows::allData(std::move(tables), companyId, Clock::now());
    co_await FileShareService::shareBytes(bytes, CsvExportRows::allDataFileName(today()));
}

// The year is worked out once from the settings, then bounds both queries and goes into the CSV
// and the file name, so these cannot disagree about the period.
QCoro::Task<> DataExportService::exportFinancialYearSarsCsv(CompanySettings settings, int endingYear)
{
    const QString companyId = co_await exportCompanyId();
    const SarsYear year = CsvExportRows::sarsYear(settings, endingYear);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();

    const JsonNode company = CsvExportRows::singleRowOf(co_await companyRow(client, companyId));
    // The bounds are half open: an invoice stamped exactly at the local midnight after the last
    // day belongs to the next year, and no fraction of the last second is lost. In a zone two
    // hours ahead of UTC, a year starting on 1 July 2024 begins at 2024-06-30T22:00:00Z, so an
    // invoice created at 22:30Z on 30 June is counted in it.
    const QByteArray invoices =
        co_await client->from(QStringLiteral("invoices"))
            .select(QStringLiteral("invoice_number,client_name,status,subtotal,vat_amount,total,amount_paid,"
                                   "payment_method,paid_at,created_at,source_deal_id,source_project_id"))
            .eq(kCompanyId, companyId)
            .gte(QStringLiteral("created_at"), year.startInstant())
            .lt(QStringLiteral("created_at"), year.endExclusiveInstant())
            .order(QStringLiteral("created_at"), false, false)
            .executeText();
    // Expenses are bounded by plain days, so both ends are included: the last day itself counts,
    // and no zone conversion takes part.
    const QByteArray expenses =
        co_await client->from(QStringLiteral("expenses"))
            .select(QStringLiteral("date,category,description,amount,vat_claimable,vat_amount"))
            .eq(kCompanyId, companyId)
            .gte(QStringLiteral("date"), year.startDay.toString(Qt::ISODate))
            .lte(QStringLiteral("date"), year.endDay.toString(Qt::ISODate))
            .order(QStringLiteral("date"), false, false)
            .executeText();

    // The stored name wins only when it is a text; an absent name or a JSON null falls back to the
    // name in the settings. An empty stored text still counts as a name.
    const JsonNode *storedName = company.find(u"name");
    const QString companyName =
        storedName && storedName->kind() == JsonNode::Kind::Text ? storedName->toText() : settings.companyName;
    const QByteArray bytes =
        CsvExportRows::sarsYearCsv(year, companyName, CsvExportRows::rowsOf(invoices), CsvExportRows::rowsOf(expenses));
    co_await FileShareService::shareBytes(bytes, year.fileName());
}

QCoro::Task<> DataExportService::exportDocumentPackage()
{
    const QString companyId = co_await exportCompanyId();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(QStringLiteral("documents"))
                                                     .select()
                                                     .eq(kCompanyId, companyId)
                                                     .order(QStringLiteral("uploaded_at"), false, false)
                                                     .execute();
    QList<DocumentPackageEntry> entries;
    for (const QJsonObject &row : asListOfMaps(response.data)) {
        DocumentPackageEntry entry = DocumentPackage::entryOf(row);
        if (DocumentPackage::hasStoredFile(entry)) {
            try {
                // Links are signed one after another, one request per stored file, and last for
                // kExportSignedUrlSeconds. After that the links in a saved package stop working.
                entry.downloadUrl = co_await client->storage().from(kBucket).createSignedUrl(
                    entry.storagePath, DocumentsService::kExportSignedUrlSeconds);
            } catch (const std::exception &) {
                // A file that cannot be linked is still listed; the owner sees its path.
                entry.downloadUrl.clear();
            }
        }
        entries.append(entry);
    }
    const QByteArray bytes = DocumentPackage::write(companyId, Clock::now(), entries);
    co_await FileShareService::shareBytes(bytes, DocumentPackage::fileName(today()));
}

} // namespace kestrel
