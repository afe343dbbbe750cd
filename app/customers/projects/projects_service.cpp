/*
 * Reads and writes the company's projects and their tasks, and turns a project into a quote or an
 * invoice. Each operation is a coroutine that fetches the shared client, runs its request and
 * turns returned rows into records. Writes to a project follow a fixed order: check, store, send
 * the notice where there is one, then ping the dashboard, so a refresh finds the change already
 * stored. The conversions load the project first and hand the finished document to the quote or
 * invoice service to save.
 */
#include "app/customers/projects/projects_service.h"

#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/company_table.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/json_rows.h"
#include "app/core/supabase_service.h"
#include "app/customers/notices/companion_activity_service.h"
#include "app/customers/projects/project_status.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/sales/quotes/quote_service.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QUuid>

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("projects");
const QString kTasks = QStringLiteral("tasks");
// Asks the backend to embed each project's task rows in the same answer, so reading a list of
// projects takes no further request per project.
const QString kWithTasks = QStringLiteral("*, tasks(*)");

// The trimmed copy serves the check alone: "   " is refused, while " Roof " passes and is stored
// with its spaces.
void requireName(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw AppException(QStringLiteral("Required"));
}

// Turns a missing project into an exception, so the conversions can work with a plain value. The
// id is taken by value because a coroutine may outlive the caller's string once it suspends.
QCoro::Task<Project> requireProject(QString id)
{
    const std::optional<Project> project = co_await ProjectsService::getById(id);
    if (!project)
        throw AppException(QStringLiteral("Project not found"));
    co_return *project;
}

QString lineDescription(const Project &project)
{
    return QStringLiteral("Project: ") + project.name;
}

} // namespace

QCoro::Task<QList<Project>> ProjectsService::getAll()
{
    // Without a company there is nothing to filter by, so the answer is an empty list before any
    // query is built.
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return QList<Project>();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(kTable)
                                                     .select(kWithTasks)
                                                     .eq(QStringLiteral("company_id"), *companyId)
                                                     .order(QStringLiteral("created_at"), false)
                                                     .execute();
    co_return JsonRows::records<Project>(response.rows());
}

QCoro::Task<std::optional<Project>> ProjectsService::getById(QString id)
{
    const std::optional<QJsonObject> row = co_await CompanyTable::rowById(kTable, id, kWithTasks);
    if (!row)
        co_return std::nullopt;
    co_return Project::fromRow(*row);
}

// The name is checked before anything is awaited, so a blank one costs no request. The company id
// is overwritten with the signed-in owner's, whatever the caller put there.
QCoro::Task<Project> ProjectsService::add(Project project)
{
    requireName(project.name);
    project.companyId = co_await CompanyTable::requireCompanyId();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response =
        co_await client->from(kTable).insert(project.toRow()).select().single().execute();
    // The notice and the result use the row that came back, since the id is not part of the insert
    // and exists only after it.
    const Project stored = Project::fromRow(response.object());
    co_await CompanionActivityService::notifyProjectCreated(stored.companyId, stored.id, stored.name,
                                                            stored.clientName, stored.status);
    DashboardRefresh::ping(QStringLiteral("project_added"));
    co_return stored;
}

QCoro::Task<> ProjectsService::update(Project project)
{
    requireName(project.name);
    // Must be read before the write: afterwards the row would already hold the new status, and a
    // change into "completed" could no longer be told from a project that was completed before.
    const std::optional<Project> before = co_await getById(project.id);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->from(kTable).update(project.toUpdateRow()).eq(QStringLiteral("id"), project.id).execute();

    std::optional<QString> storedStatus;
    if (before)
        storedStatus = before->status;
    // Exactly one of the two notices goes out. Saving a project that was already "completed"
    // again, say with a new budget, sends the ordinary update notice.
    if (ProjectStatuses::completesProject(storedStatus, project.status))
        co_await CompanionActivityService::notifyProjectCompleted(project.companyId, project.id, project.name,
                                                                  project.clientName);
    else
        co_await CompanionActivityService::notifyProjectUpdated(project.companyId, project.id, project.name,
                                                                project.clientName, project.status);
    DashboardRefresh::ping(QStringLiteral("project_updated"));
}

// Sends a single delete, for the project row. Nothing here touches the tasks table, so removing
// the tasks is left to the backend.
QCoro::Task<> ProjectsService::delete_(QString id)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->from(kTable).delete_().eq(QStringLiteral("id"), id).execute();
    DashboardRefresh::ping(QStringLiteral("project_deleted"));
}

QCoro::Task<ProjectTask> ProjectsService::addTask(QString projectId, QString title)
{
    // Status and priority are sent explicitly, through the same tables that read them back, rather
    // than left to column defaults.
    const QJsonObject row{
        {QStringLiteral("project_id"), projectId},
        {QStringLiteral("title"), title},
        {QStringLiteral("priority"), TaskPriorities::wireText(TaskPriority::Medium)},
        {QStringLiteral("status"), TaskStatuses::wireText(TaskStatus::Todo)},
    };
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(kTasks).insert(row).select().single().execute();
    co_return ProjectTask::fromRow(response.object());
}

QCoro::Task<> ProjectsService::updateTaskStatus(QString taskId, QString status)
{
    // Holds just the columns to change. Moving a task to "review" sends the status alone, so a
    // completion moment stored earlier stays in the row.
    QJsonObject changes{{QStringLiteral("status"), status}};
    // With its offset, so the stored moment is the user's, whatever zone the server runs in.
    if (status == TaskStatuses::wireText(TaskStatus::Done))
        changes.insert(QStringLiteral("completed_at"),
                       Clock::now().toTimeZone(Clock::localZone()).toString(Qt::ISODateWithMs));
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->from(kTasks).update(changes).eq(QStringLiteral("id"), taskId).execute();
}

// The quote starts as a blank one for the company and gets the project's client name, a single
// line and the link back to the project. A project without a budget still converts, with a line
// priced at 0.
QCoro::Task<QString> ProjectsService::convertToQuote(QString projectId)
{
    const Project project = co_await requireProject(projectId);
    const QString companyId = co_await CompanyTable::requireCompanyId();
    Quote quote = QuoteService::createBlankQuote(companyId);
    quote.clientName = project.clientName.value_or(QString());
    QuoteService::addLineItem(quote, lineDescription(project), project.budget.value_or(0));
    // The conversion's own series, whatever prefix the company's editor uses.
    quote.quoteNumber = co_await QuoteService::nextQuoteNumber();
    quote.sourceProjectId = project.id;
    co_await QuoteService::save(quote);
    DashboardRefresh::ping(QStringLiteral("quote_created_from_project"));
    co_return quote.id;
}

QCoro::Task<QString> ProjectsService::convertToInvoice(QString projectId)
{
    const Project project = co_await requireProject(projectId);
    // The id itself is not used here; the call stands for its exception, which stops the
    // conversion before an invoice number is requested.
    co_await CompanyTable::requireCompanyId();

    LineItem line;
    line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.description = lineDescription(project);
    line.quantity = 1;
    // With a quantity of 1 the unit price carries the whole budget: 12500 becomes one line of 1 at
    // 12500, and no budget becomes 0.
    line.unitPrice = project.budget.value_or(0);
    line.vatRate = 0.15;
    line.unit = QStringLiteral("each");

    Invoice invoice;
    // The id is made here rather than by the backend, so it can be returned after the save without
    // reading the invoice back.
    invoice.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    invoice.invoiceNumber = co_await InvoiceService::nextInvoiceNumber();
    invoice.sourceProjectId = project.id;
    invoice.clientName = project.clientName.value_or(QString());
    invoice.items = {line};
    invoice.createdAt = Clock::now();
    // Counted from createdAt, not from a second reading of the clock, so the two moments lie
    // exactly the default term apart.
    invoice.dueDate = invoice.createdAt.addSecs(Invoice::kDefaultTermSeconds);
    invoice.status = InvoiceStatus::Sent;
    invoice.notes = project.description;
    invoice.depositMode = QStringLiteral("percent");
    invoice.paymentMethod = QStringLiteral("eft");
    invoice.currency = QStringLiteral("ZAR");
    co_await InvoiceService::save(invoice);
    DashboardRefresh::ping(QStringLiteral("invoice_created_from_project"));
    co_return invoice.id;
}

} // namespace kestrel
