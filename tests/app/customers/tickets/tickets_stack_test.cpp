// Tickets against the real stack: numbering (gaps, four digits and beyond, concurrent adds, the
// unique key), the employees' notices, the conversions, cleared fields, and the fence around
// another owner's tickets.
#include "app/core/app_exception.h"
#include "app/core/supabase_service.h"
#include "app/customers/clients/crm_service.h"
#include "app/customers/tickets/tickets_service.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QSet>

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

// GoogleTest finds this through the namespace of QString, which is the global one, so it must
// stand outside the test namespace. With it, a failed comparison prints the text in quotes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Each test signs up its own owner and so gets a company of its own, where numbering starts at
// TK-0001. The members are initialised in the order they are declared, and that order matters: the
// company is looked up for the owner who has just signed up through the session.
class TicketsStackTest : public ::testing::Test {
protected:
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("tickets"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());

    // The priority is always "high" here; the other details are passed through unchanged, so an
    // empty string and no value reach the service as different things.
    static NewTicket newTicket(const QString &subject, std::optional<QString> clientId = std::nullopt,
                               std::optional<QString> clientName = std::nullopt,
                               std::optional<QString> description = std::nullopt)
    {
        NewTicket t;
        t.clientId = clientId;
        t.clientName = clientName;
        t.description = description;
        t.priority = QStringLiteral("high");
        t.subject = subject;
        return t;
    }
    static Ticket add(const QString &subject) { return runTask(TicketsService::add(newTicket(subject))); }
    // Reads the first owner's company, even after another owner has signed up. The order is that
    // of text, where TK-10000 comes before TK-9999, so it follows the numbers only while they have
    // four digits.
    QStringList numbers() const
    {
        QStringList list;
        for (const QList<QByteArray> &row : superuserRows(
                 "select ticket_number from tickets where company_id = $1 order by ticket_number", {companyId.toUtf8()}))
            list.append(QString::fromUtf8(row.value(0)));
        return list;
    }
    // "title | status" of each notice about the ticket, oldest first.
    static QStringList noticesOf(const QString &ticketId)
    {
        QStringList list;
        // A notice without a status shows "-". Without coalesce the NULL would swallow the title
        // too, since joining text with NULL gives NULL.
        for (const QList<QByteArray> &row :
             superuserRows("select title || ' | ' || coalesce(payload ->> 'status', '-') from companion_notifications "
                           "where payload ->> 'ticket_id' = $1 order by created_at",
                           {ticketId.toUtf8()}))
            list.append(QString::fromUtf8(row.value(0)));
        return list;
    }
    // Returns whatever single value the statement selects, as text; several callers use it for
    // joined columns or true and false. It reads as superuser, so it also sees rows that the
    // signed-in owner cannot.
    QByteArray count(const QByteArray &sql, const QString &id) const { return superuserQuery(sql, {id.toUtf8()}); }
    template <typename T>
    static void expectAppError(QCoro::Task<T> task, const char *message)
    {
        // The failure line is reached only if the task ends without throwing. An exception of
        // another type is not caught here and fails the test by itself.
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "expected \"" << message << "\"";
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
};

QCoro::Task<QList<Ticket>> addAtOnce(int howMany)
{
    // Started together: each reads the same highest number before any insert lands.
    std::vector<QCoro::Task<Ticket>> running;
    // A QCoro task begins to run when it is called, so this loop sets all the adds going. Awaiting
    // inside it would finish each one before the next begins, and they would never compete.
    for (int i = 0; i < howMany; ++i) {
        NewTicket ticket;
        ticket.subject = QStringLiteral("Rush %1").arg(i);
        running.push_back(TicketsService::add(ticket));
    }
    QList<Ticket> stored;
    // Awaited in the order they were started, which need not be the order of the numbers they
    // received.
    for (QCoro::Task<Ticket> &task : running)
        stored.append(co_await std::move(task));
    co_return stored;
}

TEST_F(TicketsStackTest, NumbersFollowTheHighestNumberNeverTheCount)
{
    EXPECT_EQ(add("First").ticketNumber, "TK-0001");
    const Ticket second = add("Second");
    add("Third");
    runTask(TicketsService::delete_(second.id));
    // Two tickets are left at this point, so counting them would give TK-0003, which is taken. The
    // highest number is 3, so the next is 4.
    EXPECT_EQ(add("Fourth").ticketNumber, "TK-0004") << "a deleted number is not handed out again";
    EXPECT_EQ(numbers(), (QStringList{"TK-0001", "TK-0003", "TK-0004"}));

    // Written straight to the table, so the test reaches the end of four digits without adding
    // thousands of tickets.
    superuserQuery("insert into tickets (company_id, ticket_number, subject) values ($1, 'TK-9999', 'Old')",
                   {companyId.toUtf8()});
    EXPECT_EQ(add("Fifth").ticketNumber, "TK-10000");
    // Compared as text, TK-9999 stays above TK-10000 and would lead to 10000 a second time. Only a
    // comparison by number gives 10001.
    EXPECT_EQ(add("Sixth").ticketNumber, "TK-10001") << "past four digits the numbers still rise";
}

TEST_F(TicketsStackTest, TicketsAddedAtOnceTakeDistinctNumbersAndTheKeyRefusesADuplicate)
{
    // The forty seconds cover all five adds together.
    const QList<Ticket> stored = runTask(addAtOnce(5), std::chrono::seconds(40));
    QSet<QString> distinct;
    for (const Ticket &t : stored)
        distinct.insert(t.ticketNumber);
    EXPECT_EQ(distinct.size(), 5);
    // Distinct numbers alone could leave gaps; the stored list must also run from 1 to 5 without
    // one.
    EXPECT_EQ(numbers(), (QStringList{"TK-0001", "TK-0002", "TK-0003", "TK-0004", "TK-0005"}));

    const QJsonObject duplicate{{"company_id", companyId}, {"ticket_number", "TK-0003"}, {"subject", "Again"}};
    try {
        // Goes past TicketsService and its numbering, so the refusal must come from the database
        // itself.
        runTask(SupabaseService::client().from("tickets").insert(duplicate).execute());
        ADD_FAILURE() << "a second TK-0003 was stored";
    } catch (const supabase::SupabaseException &error) {
        // PostgreSQL's code for a broken unique constraint, which tells this refusal from a
        // missing right or a bad value.
        EXPECT_EQ(error.code(), "23505");
    }

    // Another company numbers on its own.
    session.signUpOwner(QStringLiteral("tickets-other"));
    // The calls now act for the owner who signed up last. The first company's five tickets have no
    // effect on the number.
    EXPECT_EQ(add("Elsewhere").ticketNumber, "TK-0001");
}

TEST_F(TicketsStackTest, EmployeesHearOfNewTicketsAndOfRealStatusChangesOnly)
{
    const Ticket ticket = runTask(TicketsService::add(newTicket("Printer jams", std::nullopt, QString("Acme"))));
    EXPECT_EQ(ticket.status, "open");
    EXPECT_EQ(noticesOf(ticket.id), QStringList{"New support ticket created | -"});

    runTask(TicketsService::updateStatus(ticket.id, "in_progress"));
    runTask(TicketsService::updateStatus(ticket.id, "in_progress"));
    EXPECT_EQ(noticesOf(ticket.id),
              (QStringList{"New support ticket created | -", "Support ticket status updated | in_progress"}))
        << "setting the same status again tells no one";

    // The editor's save, from a form loaded before the status changed elsewhere: the status stands
    // and no one is told.
    Ticket edited = ticket;
    // The copy was taken when the ticket was added and still says "open", while the stored row is
    // in_progress. That makes it the stale form whose status must not be written.
    edited.subject = "Printer jams daily";
    edited.priority = "urgent";
    runTask(TicketsService::update(edited));
    EXPECT_EQ(count("select status || ' ' || subject || ' ' || priority from tickets where id = $1", ticket.id),
              "in_progress Printer jams daily urgent");
    EXPECT_EQ(noticesOf(ticket.id).size(), 2);
}

TEST_F(TicketsStackTest, AddLeavesOutWhatIsEmptyAndUpdateClearsWhatWasCleared)
{
    const Client client = runTask(CrmService::addClient("Acme", std::nullopt, "", "", std::nullopt, "", std::nullopt,
                                                        std::nullopt, std::nullopt, "active", {}, std::nullopt));
    // On adding, empty texts are stored as NULL.
    const Ticket bare = runTask(TicketsService::add(newTicket("Bare", std::nullopt, QString(""), QString(""))));
    EXPECT_EQ(count("select client_name is null and description is null and client_id is null from tickets "
                    "where id = $1",
                    bare.id),
              "t");

    Ticket linked =
        runTask(TicketsService::add(newTicket("Linked", client.id, QString("Acme"), QString("Paper everywhere"))));
    EXPECT_EQ(linked.clientId, client.id);
    // Clears the link but keeps a name: a client typed by hand is valid without an id.
    linked.clientId.reset();
    linked.clientName = "Walk-in";
    linked.description = "";
    runTask(TicketsService::update(linked));
    // On updating, an emptied description is stored as an empty text and not as NULL, unlike on
    // adding.
    EXPECT_EQ(count("select client_id is null and client_name = 'Walk-in' and description = '' from tickets "
                    "where id = $1",
                    linked.id),
              "t");

    linked.subject = "   ";
    expectAppError(TicketsService::update(linked), "Required");
    expectAppError(TicketsService::add(newTicket(" ")), "Required");
    // Only the Bare and Linked tickets are there.
    EXPECT_EQ(numbers().size(), 2) << "a refused ticket takes no number";
}

TEST_F(TicketsStackTest, ConversionsCarryTheTicketAndLeaveItAsItIs)
{
    const Client client = runTask(CrmService::addClient("Acme", std::nullopt, "", "", std::nullopt, "", std::nullopt,
                                                        std::nullopt, std::nullopt, "active", {}, std::nullopt));
    const Ticket ticket =
        runTask(TicketsService::add(newTicket("New website", client.id, QString("Acme"), QString("Needs a shop"))));
    const Ticket loose = runTask(TicketsService::add(newTicket("Call back")));

    const Deal deal = runTask(TicketsService::convertToDeal(ticket.id));
    // The value 0, the stage lead and the probability 10 are not on the ticket; the conversion
    // supplies them. The rest is copied from it.
    EXPECT_EQ(count("select concat_ws('|', title, client_id, client_name, notes, value, stage, probability, "
                    "source_ticket_id) from deals where id = $1",
                    deal.id),
              "New website|" + client.id.toUtf8() + "|Acme|Needs a shop|0|lead|10|" + ticket.id.toUtf8());
    const Deal looseDeal = runTask(TicketsService::convertToDeal(loose.id));
    // concat_ws skips NULL, so a missing client name would give "t|t". The empty middle part shows
    // that the name is stored as an empty text, while the client id and the notes are NULL.
    EXPECT_EQ(count("select concat_ws('|', client_id is null, client_name, notes is null) from deals where id = $1",
                    looseDeal.id),
              "t||t");

    const Project project = runTask(TicketsService::convertToProject(ticket.id));
    // The source deal stays NULL although the same ticket has already become a deal: the project
    // comes from the ticket directly.
    EXPECT_EQ(count("select concat_ws('|', name, status, client_id, client_name, description, source_ticket_id, "
                    "source_deal_id is null, budget is null) from projects where id = $1",
                    project.id),
              "New website|active|" + client.id.toUtf8() + "|Acme|Needs a shop|" + ticket.id.toUtf8() + "|t|t");

    // The links outlive the ticket.
    runTask(TicketsService::delete_(ticket.id));
    // One deal and one project still hold the ticket's id after its row is gone.
    EXPECT_EQ(count("select (select count(*) from deals where source_ticket_id = $1) + (select count(*) from projects "
                    "where source_ticket_id = $1)",
                    ticket.id),
              "2");
    expectAppError(TicketsService::convertToDeal(ticket.id), "Ticket not found");
    expectAppError(TicketsService::convertToProject(ticket.id), "Ticket not found");
}

// The second sign-up changes who the service calls act for, while the ticket's id is still known.
// Reads must find nothing, and each write or conversion must fail just as it does for a ticket
// that does not exist, so the answer does not reveal that the id is in use.
TEST_F(TicketsStackTest, AnotherOwnerReachesNoneOfTheTicketsById)
{
    const Ticket ticket = add("Mine");
    session.signUpOwner(QStringLiteral("tickets-intruder"));
    Ticket taken = ticket;
    taken.subject = "Taken";
    EXPECT_EQ(runTask(TicketsService::getById(ticket.id)), std::nullopt);
    EXPECT_TRUE(runTask(TicketsService::getAll()).isEmpty());
    expectAppError(TicketsService::update(taken), "Ticket not found");
    expectAppError(TicketsService::updateStatus(ticket.id, "closed"), "Ticket not found");
    expectAppError(TicketsService::delete_(ticket.id), "Ticket not found");
    expectAppError(TicketsService::convertToDeal(ticket.id), "Ticket not found");
    expectAppError(TicketsService::convertToProject(ticket.id), "Ticket not found");
    // Read as superuser, since the owner now signed in cannot see the row. Subject and status are
    // unchanged after all the refused calls.
    EXPECT_EQ(count("select subject || ' ' || status from tickets where id = $1", ticket.id), "Mine open");
}

} // namespace
