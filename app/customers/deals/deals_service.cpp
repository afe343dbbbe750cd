/*
 * Reads and writes the company's rows of one table through CompanyTable, and builds a quote,
 * invoice or project from a stored deal. A write is awaited before the dashboard is pinged, so a
 * write that throws leaves the dashboard untouched. The conversions start by fetching the deal
 * again by id, so they work from stored values and not from what a screen still shows. They record
 * the deal's id on the new record and leave the deal's own row as it was.
 */
#include "app/customers/deals/deals_service.h"

#include "app/core/app_exception.h"
#include "app/core/company_table.h"
#include "app/core/clock.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/supabase_service.h"
#include "app/customers/projects/project_status.h"
#include "app/customers/projects/projects_service.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/sales/quotes/quote_service.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QUuid>

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("deals");
const QString kNotFound = QStringLiteral("Deal not found");

// A blank title would be a card nobody can tell apart.
void requireTitle(const QString &title)
{
    // Trimming serves the test only: "  " throws, while " Roof " passes and is stored with its
    // spaces.
    if (title.trimmed().isEmpty())
        throw AppException(QStringLiteral("Required"));
}

// Turns the empty result of getById into an exception, so a conversion stops before it makes
// anything. The id is taken by value because a coroutine keeps its own copy across suspension,
// where a reference could dangle.
QCoro::Task<Deal> requireDeal(QString id)
{
    const std::optional<Deal> deal = co_await DealsService::getById(id);
    if (!deal)
        throw AppException(kNotFound);
    co_return *deal;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

QCoro::Task<QList<Deal>> DealsService::getAll()
{
    // The sort is part of the query, and the loop below appends rows in the order they arrive.
    const CompanyTable::Shape newestFirst = [](supabase::PostgrestFilterBuilder &query) {
        query.order(QStringLiteral("created_at"), false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, newestFirst);
    QList<Deal> deals;
    deals.reserve(rows.size());
    for (const QJsonValue &row : rows)
        deals.append(Deal::fromJson(row.toObject()));
    co_return deals;
}

QCoro::Task<std::optional<Deal>> DealsService::getById(QString id)
{
    const std::optional<QJsonObject> row = co_await CompanyTable::ownRowById(kTable, id);
    // A missing row is an ordinary answer here, not an error.
    if (!row)
        co_return std::nullopt;
    co_return Deal::fromJson(*row);
}

QCoro::Task<QList<DealStageGroup>> DealsService::groupedByStage()
{
    // Grouping happens in memory on one fetched list, so every column reflects the same read.
    const QList<Deal> deals = co_await getAll();
    co_return groupDealsByStage(deals);
}

QCoro::Task<Deal> DealsService::add(NewDeal deal)
{
    // Checked before the first await, so a blank title costs no request.
    requireTitle(deal.title);
    const QString companyId = co_await CompanyTable::requireCompanyId();
    QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("client_name"), deal.clientName},
        {QStringLiteral("title"), deal.title},
        {QStringLiteral("value"), deal.value},
        {QStringLiteral("stage"), deal.stage},
        {QStringLiteral("probability"), deal.probability},
    };
    // Unset optional values are left out of the row instead of being sent as null. For notes, an
    // empty string counts as unset too.
    if (deal.sourceTicketId)
        row.insert(QStringLiteral("source_ticket_id"), *deal.sourceTicketId);
    if (deal.clientId)
        row.insert(QStringLiteral("client_id"), *deal.clientId);
    if (deal.notes && !deal.notes->isEmpty())
        row.insert(QStringLiteral("notes"), *deal.notes);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The row is sent without an id; select() and single() bring the inserted row back as one
    // object, which is what the caller receives.
    const supabase::PostgrestResponse response =
        co_await client->from(kTable).insert(row).select().single().execute();
    const Deal stored = Deal::fromJson(response.object());
    DashboardRefresh::ping(QStringLiteral("deal_added"));
    co_return stored;
}

QCoro::Task<> DealsService::update(Deal deal)
{
    requireTitle(deal.title);
    co_await CompanyTable::updateOwnRow(kTable, deal.id, deal.toUpdateJson(), kNotFound);
    DashboardRefresh::ping(QStringLiteral("deal_updated"));
}

QCoro::Task<> DealsService::updateStage(QString id, QString stage)
{
    // Only the stage is sent, so a move leaves the other columns alone, including the probability.
    const QJsonObject changes{{QStringLiteral("stage"), stage}};
    co_await CompanyTable::updateOwnRow(kTable, id, changes, kNotFound);
    DashboardRefresh::ping(QStringLiteral("deal_stage_updated"));
}

QCoro::Task<> DealsService::delete_(QString id)
{
    co_await CompanyTable::deleteOwnRow(kTable, id, kNotFound);
    DashboardRefresh::ping(QStringLiteral("deal_deleted"));
}

QCoro::Task<QString> DealsService::convertToQuote(QString id)
{
    const Deal deal = co_await requireDeal(id);
    const QString companyId = co_await CompanyTable::requireCompanyId();
    Quote quote = QuoteService::createBlankQuote(companyId);
    quote.clientName = deal.clientName;
    QuoteService::addLineItem(quote, deal.title, deal.value);
    // The conversion's own series, whatever prefix the company's editor uses.
    quote.quoteNumber = co_await QuoteService::nextQuoteNumber();
    quote.sourceDealId = deal.id;
    co_await QuoteService::save(quote);
    DashboardRefresh::ping(QStringLiteral("quote_created_from_deal"));
    co_return quote.id;
}

QCoro::Task<QString> DealsService::convertToInvoice(QString id)
{
    const Deal deal = co_await requireDeal(id);
    // The id is not used here, but a failure ends the conversion before an invoice number is
    // requested.
    co_await CompanyTable::requireCompanyId();

    Invoice invoice;
    // Made here, so it can be returned after saving without reading the invoice back.
    invoice.id = newId();
    invoice.invoiceNumber = co_await InvoiceService::nextInvoiceNumber();

    LineItem line;
    line.id = newId();
    line.description = deal.title;
    // One unit at the full deal value: a deal of 15000 becomes 1 x 15000.
    line.quantity = 1;
    line.unitPrice = deal.value;
    line.vatRate = 0.15;
    line.unit = QStringLiteral("each");

    invoice.sourceDealId = deal.id;
    invoice.clientName = deal.clientName;
    invoice.items = {line};
    invoice.createdAt = Clock::now();
    // Counted from createdAt and not from a second clock reading, so the term is exact: 30 days is
    // 2,592,000 seconds.
    invoice.dueDate = invoice.createdAt.addSecs(Invoice::kDefaultTermSeconds);
    invoice.status = InvoiceStatus::Sent;
    invoice.notes = deal.notes;
    invoice.depositMode = QStringLiteral("percent");
    invoice.paymentMethod = QStringLiteral("eft");
    invoice.currency = QStringLiteral("ZAR");
    co_await InvoiceService::save(invoice);
    DashboardRefresh::ping(QStringLiteral("invoice_created_from_deal"));
    co_return invoice.id;
}

QCoro::Task<Project> DealsService::convertToProject(QString id)
{
    const Deal deal = co_await requireDeal(id);
    const QString companyId = co_await CompanyTable::requireCompanyId();

    Project project;
    project.id = newId();
    project.companyId = companyId;
    project.sourceDealId = deal.id;
    // A ticket that became this deal stays linked to the project too.
    project.sourceTicketId = deal.sourceTicketId;
    project.clientId = deal.clientId;
    project.clientName = deal.clientName;
    project.name = deal.title;
    project.description = deal.notes;
    project.status = ProjectStatuses::wireText(ProjectStatus::Active);
    // Converted to the local zone before the time is dropped. At 23:30 UTC in a zone two hours
    // ahead, the project starts on the next day's date.
    project.startDate = Clock::now().toTimeZone(Clock::localZone()).date();
    project.budget = deal.value;
    project.createdAt = Clock::now();
    // The caller gets the project as add returns it, not the local one filled in above.
    const Project stored = co_await ProjectsService::add(project);
    DashboardRefresh::ping(QStringLiteral("project_created_from_deal"));
    co_return stored;
}

} // namespace kestrel
