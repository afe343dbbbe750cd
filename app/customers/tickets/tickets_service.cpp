/*
 * Reads, numbers, stores and converts a company's support tickets, going through CompanyTable for
 * work by row and straight to the Supabase client for numbering and inserts. A new ticket passes
 * the subject check, gets its company id, is inserted by insertNumbered under a free number and is
 * then announced to employees from the row the database returned. Status changes and both
 * conversions first load the ticket through requireTicket, so an unknown id throws before anything
 * is written. No state is kept between calls.
 */
#include "app/customers/tickets/tickets_service.h"

#include "app/core/app_exception.h"
#include "app/core/company_table.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/customers/deals/deals_service.h"
#include "app/customers/notices/companion_activity_service.h"
#include "app/customers/projects/project_status.h"
#include "app/customers/projects/projects_service.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QJsonArray>
#include <QStringList>
#include <QUuid>

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("tickets");
const QString kNotFound = QStringLiteral("Ticket not found");
const QString kUniqueViolation = QStringLiteral("23505");

// The trimmed text serves only for the test: three spaces are refused, while a subject with outer
// spaces passes and is stored with them. As a plain function it throws before the calling
// coroutine has reached the database.
void requireSubject(const QString &subject)
{
    if (subject.trimmed().isEmpty())
        throw AppException(QStringLiteral("Required"));
}

// Turns the empty result of getById into an exception for callers that cannot go on without the
// ticket. The id is taken by value, as in the other coroutines here, because a reference to a
// caller's temporary could dangle once the coroutine suspends.
QCoro::Task<Ticket> requireTicket(QString id)
{
    const std::optional<Ticket> ticket = co_await TicketsService::getById(id);
    if (!ticket)
        throw AppException(kNotFound);
    co_return *ticket;
}

// Fetches the number column alone, limited to this company and to numbers starting with "TK-".
// Tickets numbered in another style therefore have no influence on the next number.
QCoro::Task<QStringList> takenNumbers(QString companyId)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(kTable)
                                                     .select(QStringLiteral("ticket_number"))
                                                     .eq(QStringLiteral("company_id"), companyId)
                                                     .like(QStringLiteral("ticket_number"), QStringLiteral("TK-%"))
                                                     .execute();
    QStringList numbers;
    for (const QJsonValue &row : response.rows())
        numbers.append(row.toObject().value(QStringLiteral("ticket_number")).toString());
    co_return numbers;
}

// Inserts the row with the next free number. Another add may store the same number between the
// read and the insert; the unique key refuses the second, which then takes the number after.
QCoro::Task<QJsonObject> insertNumbered(QJsonObject row, QString companyId)
{
    QStringList taken = co_await takenNumbers(companyId);
    // The loop has no condition of its own: it ends by returning the stored row or by rethrowing.
    // With kNumberAttempts at 8, a unique violation on attempts 1 to 7 leads to another try, and
    // one on attempt 8 reaches the caller.
    for (int attempt = 1;; ++attempt) {
        const QString number = nextTicketNumber(taken);
        // QJsonObject::insert replaces an existing key, so a retry overwrites the refused number
        // in the same row and leaves the other values alone.
        row.insert(QStringLiteral("ticket_number"), number);
        try {
            supabase::SupabaseClient *client = co_await SupabaseService::getClient();
            // select() asks for the inserted row back and single() for one object instead of an
            // array, so the caller gets the values the database filled in, such as the id.
            const supabase::PostgrestResponse response =
                co_await client->from(kTable).insert(row).select().single().execute();
            co_return response.object();
        } catch (const supabase::SupabaseException &error) {
            // Only a unique violation is worth another number; a different backend error would
            // come back on each try, so it is passed on at once.
            if (error.code() != kUniqueViolation || attempt >= TicketsService::kNumberAttempts)
                throw;
        }
        // The list is read again here, after the handler, because C++ does not allow co_await
        // inside a catch block.
        taken = co_await takenNumbers(companyId);
        // The number just refused counts as taken even if its holder is gone again.
        taken.append(number);
    }
}

} // namespace

QCoro::Task<QList<Ticket>> TicketsService::getAll()
{
    // The false asks for descending order, which puts the latest created_at first.
    const CompanyTable::Shape newestFirst = [](supabase::PostgrestFilterBuilder &query) {
        query.order(QStringLiteral("created_at"), false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, newestFirst);
    QList<Ticket> tickets;
    tickets.reserve(rows.size());
    for (const QJsonValue &row : rows)
        tickets.append(Ticket::fromJson(row.toObject()));
    co_return tickets;
}

QCoro::Task<std::optional<Ticket>> TicketsService::getById(QString id)
{
    const std::optional<QJsonObject> row = co_await CompanyTable::ownRowById(kTable, id);
    if (!row)
        co_return std::nullopt;
    co_return Ticket::fromJson(*row);
}

// The subject is checked before the company id is requested, so a blank one costs no backend call.
// The status is fixed to open here, since NewTicket has no field for it.
QCoro::Task<Ticket> TicketsService::add(NewTicket ticket)
{
    requireSubject(ticket.subject);
    const QString companyId = co_await CompanyTable::requireCompanyId();
    QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("subject"), ticket.subject},
        {QStringLiteral("priority"), ticket.priority},
        {QStringLiteral("status"), TicketStatuses::wireText(TicketStatus::Open)},
    };
    // Optional values that are missing are left out of the row altogether, not sent as null, so
    // the database decides what those columns hold.
    if (ticket.clientId)
        row.insert(QStringLiteral("client_id"), *ticket.clientId);
    if (ticket.clientName && !ticket.clientName->isEmpty())
        row.insert(QStringLiteral("client_name"), *ticket.clientName);
    if (ticket.description && !ticket.description->isEmpty())
        row.insert(QStringLiteral("description"), *ticket.description);
    const QJsonObject storedRow = co_await insertNumbered(row, companyId);
    const Ticket stored = Ticket::fromJson(storedRow);
    // The notice is built from the stored row because the id and the ticket number exist only
    // after the insert. If the insert throws, no notice goes out.
    co_await CompanionActivityService::notifyTicketCreated(stored.companyId, stored.id, stored.ticketNumber,
                                                           stored.subject, stored.clientName, stored.priority);
    co_return stored;
}

QCoro::Task<> TicketsService::update(Ticket ticket)
{
    requireSubject(ticket.subject);
    co_await CompanyTable::updateOwnRow(kTable, ticket.id, ticket.toUpdateJson(), kNotFound);
}

QCoro::Task<> TicketsService::updateStatus(QString id, QString status)
{
    // The ticket is read before the write for two reasons: the old status is needed for the
    // comparison below, and the notice needs the number, subject and client, which the caller does
    // not pass.
    const Ticket stored = co_await requireTicket(id);
    const QJsonObject changes{{QStringLiteral("status"), status}};
    co_await CompanyTable::updateOwnRow(kTable, id, changes, kNotFound);
    // Setting "open" on a ticket that is already "open" still writes the row but sends no notice.
    // The notice carries the new status from the argument, as stored still holds the old one.
    if (stored.status != status)
        co_await CompanionActivityService::notifyTicketStatusChanged(stored.companyId, stored.id, stored.ticketNumber,
                                                                     stored.subject, stored.clientName,
                                                                     stored.priority, status);
}

// The trailing underscore is needed because delete is a C++ keyword.
QCoro::Task<> TicketsService::delete_(QString id)
{
    co_await CompanyTable::deleteOwnRow(kTable, id, kNotFound);
}

// Builds the project from a copy of the ticket's fields; the ticket itself is not changed. A
// missing ticket is reported before the company id is asked for.
QCoro::Task<Project> TicketsService::convertToProject(QString id)
{
    const Ticket ticket = co_await requireTicket(id);
    const QString companyId = co_await CompanyTable::requireCompanyId();

    Project project;
    project.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    project.companyId = companyId;
    project.sourceTicketId = ticket.id;
    project.clientId = ticket.clientId;
    project.clientName = ticket.clientName;
    project.name = ticket.subject;
    project.description = ticket.description;
    project.status = ProjectStatuses::wireText(ProjectStatus::Active);
    // The start date is a calendar day, so it is taken in the local zone: 23:30 UTC in a zone two
    // hours ahead is already the next day. createdAt is a moment in time and needs no such
    // conversion.
    project.startDate = Clock::now().toTimeZone(Clock::localZone()).date();
    project.createdAt = Clock::now();
    co_return co_await ProjectsService::add(project);
}

// Hands a NewDeal to DealsService::add without setting an id or a company, unlike
// convertToProject, which fills in both.
QCoro::Task<Deal> TicketsService::convertToDeal(QString id)
{
    const Ticket ticket = co_await requireTicket(id);
    NewDeal deal;
    deal.clientId = ticket.clientId;
    // This field takes a plain string, so a ticket without a client name gives an empty one.
    deal.clientName = ticket.clientName.value_or(QString());
    deal.title = ticket.subject;
    deal.notes = ticket.description;
    deal.value = 0;
    deal.stage = DealStages::wireText(DealStage::Lead);
    deal.probability = 10;
    deal.sourceTicketId = ticket.id;
    co_return co_await DealsService::add(deal);
}

} // namespace kestrel
