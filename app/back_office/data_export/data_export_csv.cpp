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

QCoro::Task<supabase::PostgrestResponse> companyRow(supabase::SupabaseClient *client, QString companyId)
{
    co_return co_await client->from(QStringLiteral("companies"))
        .select()
        .eq(QStringLiteral("id"), companyId)
        .maybeSingle()
        .execute();
}

std::optional<QJsonObject> optionalObject(const supabase::PostgrestResponse &response)
{
    if (!response.data.isObject())
        return std::nullopt;
    return response.data.toObject();
}

QDate today()
{
    return Clock::now().toTimeZone(Clock::localZone()).date();
}

} // namespace

QCoro::Task<> DataExportService::exportAllBusinessData()
{
    const QString companyId = co_await exportCompanyId();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const auto rows = [client, companyId](const QString &table, const QString &columns, const QString &orderBy) {
        return client->from(table)
            .select(columns)
            .eq(kCompanyId, companyId)
            .order(orderBy, false, false)
            .execute();
    };
    const QString all = QStringLiteral("*");
    // Started together, awaited in turn.
    QCoro::Task<supabase::PostgrestResponse> company = companyRow(client, companyId);
    QCoro::Task<supabase::PostgrestResponse> settings =
        client->from(QStringLiteral("app_settings")).select().eq(kCompanyId, companyId).maybeSingle().execute();
    QCoro::Task<supabase::PostgrestResponse> deals = rows(QStringLiteral("deals"), all, QStringLiteral("created_at"));
    QCoro::Task<supabase::PostgrestResponse> products = rows(QStringLiteral("products"), all, QStringLiteral("name"));
    QCoro::Task<supabase::PostgrestResponse> quotes =
        rows(QStringLiteral("quotes"), QStringLiteral("*,quote_items(*)"), QStringLiteral("created_at"));
    QCoro::Task<supabase::PostgrestResponse> invoices =
        rows(QStringLiteral("invoices"), QStringLiteral("*,invoice_items(*)"), QStringLiteral("created_at"));
    QCoro::Task<supabase::PostgrestResponse> expenses = rows(QStringLiteral("expenses"), all, QStringLiteral("date"));
    QCoro::Task<supabase::PostgrestResponse> projects =
        rows(QStringLiteral("projects"), QStringLiteral("*,tasks(*)"), QStringLiteral("created_at"));
    QCoro::Task<supabase::PostgrestResponse> shareholders =
        rows(QStringLiteral("shareholders"), all, QStringLiteral("full_name"));
    QCoro::Task<supabase::PostgrestResponse> documents =
        rows(QStringLiteral("documents"), all, QStringLiteral("uploaded_at"));
    QCoro::Task<supabase::PostgrestResponse> tickets = rows(QStringLiteral("tickets"), all, QStringLiteral("created_at"));
    QCoro::Task<supabase::PostgrestResponse> team =
        rows(QStringLiteral("team_members"), all, QStringLiteral("created_at"));
    QCoro::Task<supabase::PostgrestResponse> clients = rows(QStringLiteral("clients"), all, QStringLiteral("name"));

    BusinessTables tables;
    tables.company = optionalObject(co_await std::move(company));
    tables.appSettings = optionalObject(co_await std::move(settings));
    tables.deals = asListOfMaps((co_await std::move(deals)).data);
    tables.products = asListOfMaps((co_await std::move(products)).data);
    tables.quotes = asListOfMaps((co_await std::move(quotes)).data);
    tables.invoices = asListOfMaps((co_await std::move(invoices)).data);
    tables.expenses = asListOfMaps((co_await std::move(expenses)).data);
    tables.projects = asListOfMaps((co_await std::move(projects)).data);
    tables.shareholders = asListOfMaps((co_await std::move(shareholders)).data);
    tables.documents = asListOfMaps((co_await std::move(documents)).data);
    tables.tickets = asListOfMaps((co_await std::move(tickets)).data);
    tables.teamMembers = asListOfMaps((co_await std::move(team)).data);
    tables.clients = asListOfMaps((co_await std::move(clients)).data);
    tables.clientInteractions = co_await fetchClientInteractions(tables.clients);

    const QByteArray bytes = CsvExportRows::allData(std::move(tables), companyId, Clock::now());
    co_await FileShareService::shareBytes(bytes, CsvExportRows::allDataFileName(today()));
}

QCoro::Task<> DataExportService::exportFinancialYearSarsCsv(CompanySettings settings, int endingYear)
{
    const QString companyId = co_await exportCompanyId();
    const SarsYear year = CsvExportRows::sarsYear(settings, endingYear);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();

    const std::optional<QJsonObject> company = optionalObject(co_await companyRow(client, companyId));
    const supabase::PostgrestResponse invoices =
        co_await client->from(QStringLiteral("invoices"))
            .select(QStringLiteral("invoice_number,client_name,status,subtotal,vat_amount,total,amount_paid,"
                                   "payment_method,paid_at,created_at,source_deal_id,source_project_id"))
            .eq(kCompanyId, companyId)
            .gte(QStringLiteral("created_at"), year.startInstant())
            .lt(QStringLiteral("created_at"), year.endExclusiveInstant())
            .order(QStringLiteral("created_at"), false, false)
            .execute();
    const supabase::PostgrestResponse expenses =
        co_await client->from(QStringLiteral("expenses"))
            .select(QStringLiteral("date,category,description,amount,vat_claimable,vat_amount"))
            .eq(kCompanyId, companyId)
            .gte(QStringLiteral("date"), year.startDay.toString(Qt::ISODate))
            .lte(QStringLiteral("date"), year.endDay.toString(Qt::ISODate))
            .order(QStringLiteral("date"), false, false)
            .execute();

    const QJsonValue storedName = company ? company->value(QStringLiteral("name")) : QJsonValue();
    const QString companyName = storedName.isString() ? storedName.toString() : settings.companyName;
    const QByteArray bytes =
        CsvExportRows::sarsYearCsv(year, companyName, asListOfMaps(invoices.data), asListOfMaps(expenses.data));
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
