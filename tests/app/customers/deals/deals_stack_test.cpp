// Deals against the real stack: what each conversion stores, the order of the dashboard pings,
// a deal gone meanwhile, cleared fields, and the fence around another owner's deals.
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/supabase_service.h"
#include "app/customers/clients/crm_service.h"
#include "app/customers/deals/deals_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QObject>
#include <QTest>

#include <ostream>

#include <gtest/gtest.h>

// Lets gtest print a QString as quoted text when a comparison fails. It must stay in the global
// namespace, where QString lives, because gtest finds it by argument-dependent lookup.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Column texts of one row, as the database superuser reads them.
using Expected = QList<std::pair<const char *, QByteArray>>;

// Talks to a running backend through the app's services and checks the results in the database.
// The fields are initialised in the order declared, which matters: the session must exist before
// the sign-up, and the sign-up must precede the company lookup. gtest builds a new fixture for
// each test, so each begins with an owner of its own.
class DealsStackTest : public ::testing::Test {
protected:
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("deals"));
    // The call takes no owner and works for whoever is signed in, so it has to follow the sign-up.
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());

    static Client addClient(const QString &name)
    {
        return runTask(CrmService::addClient(name, std::nullopt, "", "", std::nullopt, "", std::nullopt, std::nullopt,
                                             std::nullopt, "active", {}, std::nullopt));
    }
    // The deal is always a proposal at 60 percent with the client name filled in. That name is
    // plain text apart from clientId, so a deal can name a client without being linked to one.
    static Deal addDeal(const QString &title, double value, std::optional<QString> clientId = std::nullopt,
                        std::optional<QString> notes = std::nullopt)
    {
        NewDeal deal;
        deal.clientId = clientId;
        deal.clientName = QStringLiteral("Acme Traders");
        deal.title = title;
        deal.value = value;
        deal.stage = QStringLiteral("proposal");
        deal.probability = 60;
        deal.notes = notes;
        return runTask(DealsService::add(deal));
    }
    // Compares one row with the expected texts by position; the first half of each pair is just a
    // label for the failure message. The column list is pasted into the SQL and may hold
    // expressions, which come back as "t" or "f", while the id is bound as a parameter.
    static void expectRow(const char *table, const QString &id, const QByteArray &columns, const Expected &expected)
    {
        const QList<QList<QByteArray>> rows =
            superuserRows("select " + columns + " from public." + table + " where id = $1", {id.toUtf8()});
        // Stops before rows[0] is touched when the id matches nothing.
        ASSERT_EQ(rows.size(), 1) << table;
        // Keeps the index below in range and catches a pair added without its column.
        ASSERT_EQ(rows[0].size(), expected.size()) << table;
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(rows[0][i], expected[i].second) << table << "." << expected[i].first;
    }
    // The result is text, so callers compare with "0" or "2", or with "t" for a yes-or-no query.
    // The id may be that of a deal, a project or a company, as the query's $1 requires.
    QByteArray count(const QByteArray &sql, const QString &id) const { return superuserQuery(sql, {id.toUtf8()}); }
    // Passes when the task throws an AppException with exactly this message. A QCoro task keeps
    // its exception until it is awaited, so creating the task in the argument list, outside the
    // try, is fine. An exception of another type is not caught here and fails the test in gtest.
    template <typename T>
    static void expectAppError(QCoro::Task<T> task, const char *message)
    {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "expected \"" << message << "\"";
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
};

TEST_F(DealsStackTest, EachConversionStoresTheDealInItsTargetAndEmployeesHearOfTheProject)
{
    const Client client = addClient("Acme Traders");
    // Stage and probability keep the defaults of NewDeal, so the conversions below are shown not
    // to need a particular stage.
    NewDeal fromTicket;
    fromTicket.clientId = client.id;
    fromTicket.clientName = "Acme Traders";
    fromTicket.title = "Website";
    fromTicket.value = 12000;
    fromTicket.notes = "Phase one";
    // A made-up id with no ticket created for it; it is here to be followed from the deal into the
    // project.
    fromTicket.sourceTicketId = "00000000-0000-4000-8000-0000000000aa";
    const Deal deal = runTask(DealsService::add(fromTicket));
    const QByteArray dealId = deal.id.toUtf8();

    const QString quoteId = runTask(DealsService::convertToQuote(deal.id));
    // The last pair checks that the quote's notes column is null: "Phase one" stays on the deal,
    // whereas the invoice further down does store it.
    expectRow("quotes", quoteId, "status, quote_number like 'KT-%', source_deal_id, client_name, client_email, notes is null",
              {{"status", "draft"},
               {"KT- series", "t"},
               {"source_deal_id", dealId},
               {"client_name", "Acme Traders"},
               {"client_email", ""},
               {"notes carried", "t"}});
    // string_agg would join a second item with a semicolon, so this one comparison also proves
    // there is exactly one. The deal's title becomes the description and its value the price of a
    // single unit.
    EXPECT_EQ(superuserQuery("select string_agg(concat_ws(' ', description, quantity, unit_price, vat_rate, unit), ';') "
                             "from quote_items where quote_id = $1",
                             {quoteId.toUtf8()}),
              "Website 1 12000 0.15 each");

    // Due 30 days after the moment of the conversion.
    Clock::setNow([] { return QDateTime(QDate(2027, 3, 5), QTime(12, 0), Clock::localZone()); });
    const QString invoiceId = runTask(DealsService::convertToInvoice(deal.id));
    // The fixed time is meant for the invoice alone and ends before the project is made.
    Clock::reset();
    // From 5 March, 26 days reach 31 March and the other 4 reach 4 April, hence the due date.
    // Unlike the quote, which starts as a draft, the invoice is stored as sent, and it has no link
    // to the quote just made from the same deal.
    expectRow("invoices", invoiceId,
              "status, invoice_number like 'INV-%', source_deal_id, client_name, notes, payment_method, currency, "
              "due_date, amount_paid, quote_id is null",
              {{"status", "sent"},
               {"INV- series", "t"},
               {"source_deal_id", dealId},
               {"client_name", "Acme Traders"},
               {"notes", "Phase one"},
               {"payment_method", "eft"},
               {"currency", "ZAR"},
               {"due_date", "2027-04-04"},
               {"amount_paid", "0"},
               {"no quote", "t"}});
    EXPECT_EQ(superuserQuery("select string_agg(concat_ws(' ', description, quantity, unit_price, vat_rate, unit), ';') "
                             "from invoice_items where invoice_id = $1",
                             {invoiceId.toUtf8()}),
              "Website 1 12000 0.15 each");

    const Project project = runTask(DealsService::convertToProject(deal.id));
    // Title, value and notes of the deal turn into name, budget and description. The project also
    // carries the client link and the source ticket, and it gets a start date but no due date.
    expectRow("projects", project.id,
              "name, status, budget, description, client_id, client_name, source_deal_id, source_ticket_id, "
              "start_date is not null, due_date is null",
              {{"name", "Website"},
               {"status", "active"},
               {"budget", "12000"},
               {"description", "Phase one"},
               {"client_id", client.id.toUtf8()},
               {"client_name", "Acme Traders"},
               {"source_deal_id", dealId},
               {"source_ticket_id", "00000000-0000-4000-8000-0000000000aa"},
               {"started", "t"},
               {"no due date", "t"}});
    // Matching on the project id inside the payload keeps notifications about anything else out of
    // the count.
    EXPECT_EQ(count("select count(*) from companion_notifications where payload ->> 'project_id' = $1", project.id),
              "1")
        << "employees hear of the new project";

    // Nothing marks the deal: converting again makes another document.
    runTask(DealsService::convertToQuote(deal.id));
    EXPECT_EQ(count("select count(*) from quotes where source_deal_id = $1", deal.id), "2");
    // Compares the whole deal with the one returned by add, so after four conversions it must be
    // unchanged; a deal not found would fail here as well.
    EXPECT_EQ(runTask(DealsService::getById(deal.id)), deal);
}

TEST_F(DealsStackTest, EachConversionPingsAfterTheSaveOfItsTarget)
{
    const Deal deal = addDeal("Website", 12000);
    QObject listener;
    QStringList reasons;
    // The lambda writes to the local list by reference, and listener is the object the
    // subscription is tied to.
    DashboardRefresh::listen(&listener, [&](const QString &reason) { reasons << reason; });

    // Each conversion is expected to send two pings: first the one for saving the target, then the
    // one naming the deal as its origin.
    const struct {
        std::function<void()> convert;
        QStringList pings;
    } cases[] = {
        {[&] { runTask(DealsService::convertToQuote(deal.id)); }, {"quote_saved", "quote_created_from_deal"}},
        {[&] { runTask(DealsService::convertToInvoice(deal.id)); }, {"invoice_saved", "invoice_created_from_deal"}},
        {[&] { runTask(DealsService::convertToProject(deal.id)); }, {"project_added", "project_created_from_deal"}},
    };
    for (const auto &c : cases) {
        // Drops what came before, such as the pings of the previous conversion, since the full
        // list is compared below.
        reasons.clear();
        c.convert();
        // Pings may arrive after the conversion has returned, so the test waits up to two seconds
        // for the last one. Comparing the whole list afterwards proves the order and that nothing
        // extra had come by then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reasons.contains(c.pings.last()); }, 2000)) << c.pings.last().toStdString();
        EXPECT_EQ(reasons, c.pings);
    }
}

TEST_F(DealsStackTest, ADeletedDealIsNotFoundAndNothingIsMadeOfIt)
{
    const Deal deal = addDeal("Website", 12000);
    runTask(DealsService::delete_(deal.id));
    // Reading a missing deal gives an empty optional, while the changes and conversions below
    // throw.
    EXPECT_EQ(runTask(DealsService::getById(deal.id)), std::nullopt);
    expectAppError(DealsService::convertToQuote(deal.id), "Deal not found");
    expectAppError(DealsService::convertToInvoice(deal.id), "Deal not found");
    expectAppError(DealsService::convertToProject(deal.id), "Deal not found");
    expectAppError(DealsService::update(deal), "Deal not found");
    expectAppError(DealsService::updateStage(deal.id, "won"), "Deal not found");
    // A second delete is an error too, not a silent success.
    expectAppError(DealsService::delete_(deal.id), "Deal not found");
    // Counts cannot be negative, so a sum of 0 means that all four tables are empty for this
    // company. That works because the owner is new and this one deal is all the test created.
    EXPECT_EQ(count("select (select count(*) from quotes where company_id = $1) + (select count(*) from invoices "
                    "where company_id = $1) + (select count(*) from projects where company_id = $1) "
                    "+ (select count(*) from deals where company_id = $1)",
                    companyId),
              "0");
}

TEST_F(DealsStackTest, AnUpdateClearsWhatTheOwnerClearedAndKeepsTheRest)
{
    const Client client = addClient("Acme Traders");
    NewDeal bare;
    bare.clientName = "Acme Traders";
    bare.title = "Website";
    // Empty text, unlike the missing client, is a value that was set; both are expected to end up
    // as null in the database.
    bare.notes = "";
    const Deal plain = runTask(DealsService::add(bare));
    EXPECT_EQ(count("select notes is null and client_id is null from deals where id = $1", plain.id), "t")
        << "an insert leaves out empty notes and no client";

    Deal deal = addDeal("Website", 1500.75, client.id, QString("Call Friday"));
    // Written past the service, so the deal in hand knows neither the date nor the ticket.
    superuserQuery("update deals set expected_close_date = '2027-06-30', source_ticket_id = gen_random_uuid() "
                   "where id = $1",
                   {deal.id.toUtf8()});
    // Read again so that the update starts from the stored date and ticket, which it is expected
    // to keep.
    deal = *runTask(DealsService::getById(deal.id));
    // An empty optional has to reach the database as null; if the update merely skipped it, the
    // old note and client link would survive.
    deal.notes.reset();
    deal.clientId.reset();
    deal.stage = "negotiation";
    deal.probability = 33;
    runTask(DealsService::update(deal));
    // The changed fields, the cleared ones and the untouched ones are checked together. The value
    // keeps its cents, and 33 is stored as given, not rounded to a step of five.
    expectRow("deals", deal.id,
              "notes is null, client_id is null, client_name, value, stage, probability, expected_close_date, "
              "source_ticket_id is not null",
              {{"notes cleared", "t"},
               {"client link cleared", "t"},
               {"client_name", "Acme Traders"},
               {"value", "1500.75"},
               {"stage", "negotiation"},
               {"probability", "33"},
               {"expected_close_date", "2027-06-30"},
               {"source ticket kept", "t"}});

    Deal blank = deal;
    // Blank means empty after trimming: spaces here and a tab in the new deal below are refused
    // alike, by update and by add.
    blank.title = "  ";
    expectAppError(DealsService::update(blank), "Required");
    NewDeal untitled;
    untitled.title = " \t ";
    expectAppError(DealsService::add(untitled), "Required");

    runTask(DealsService::updateStage(deal.id, "won"));
    EXPECT_EQ(runTask(DealsService::getById(deal.id))->stage, "won");
    const QList<DealStageGroup> groups = runTask(DealsService::groupedByStage());
    // Two deals still give six groups, so stages without deals are kept. The bare deal, added
    // without a stage, is in the first group, and the won deal is at index 4.
    ASSERT_EQ(groups.size(), 6);
    EXPECT_EQ(groups[0].deals.size(), 1);
    // value(0) returns a default deal when the group is empty, so a wrong stage fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(groups[4].deals.value(0).id, deal.id);
}

TEST_F(DealsStackTest, AnotherOwnerReachesNoneOfTheDealsById)
{
    const Deal deal = addDeal("Website", 12000, std::nullopt, QString("Mine"));
    // The services act for whoever signed in last, so from here on each service call is made as
    // the second owner, who knows the deal's id.
    session.signUpOwner(QStringLiteral("deals-intruder"));
    Deal taken = deal;
    taken.title = "Taken";
    EXPECT_EQ(runTask(DealsService::getById(deal.id)), std::nullopt);
    // A list simply comes back empty, whereas the changes by id fail with the same message as for
    // a deleted deal, which does not reveal that the deal exists.
    EXPECT_TRUE(runTask(DealsService::getAll()).isEmpty());
    expectAppError(DealsService::update(taken), "Deal not found");
    expectAppError(DealsService::updateStage(deal.id, "lost"), "Deal not found");
    expectAppError(DealsService::delete_(deal.id), "Deal not found");
    expectAppError(DealsService::convertToQuote(deal.id), "Deal not found");
    expectAppError(DealsService::convertToInvoice(deal.id), "Deal not found");
    expectAppError(DealsService::convertToProject(deal.id), "Deal not found");
    // The superuser reads the row regardless of its owner, so this shows that neither the new
    // title nor the "lost" stage was stored.
    expectRow("deals", deal.id, "title, stage, notes", {{"title", "Website"}, {"stage", "proposal"}, {"notes", "Mine"}});
    // Counted by deal and not by company, so a quote filed under either owner would show up.
    EXPECT_EQ(count("select count(*) from quotes where source_deal_id = $1", deal.id), "0");
}

} // namespace
