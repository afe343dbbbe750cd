// Clients, projects and their notices against the real stack: search, the fence around another
// company's rows, what a client's delete takes along, cleared fields, the conversions' numbering,
// and a save that stands when its notice cannot be written.
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/customers/clients/crm_service.h"
#include "app/customers/projects/projects_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QUuid>

#include <ostream>

#include <gtest/gtest.h>

// Failure messages show texts as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Drives the client and project services as a signed-in owner, then checks the outcome in the
// stored rows, read with superuser queries that still see them when another owner is signed in.
// The member initialisers give every case a new owner and company before its body runs. Signing up
// another owner during a case switches the account that later service calls run under, so the
// order of sign-ups decides whose rows a call can reach.
class CustomersStackTest : public ::testing::Test {
protected:
    // Declaration order matters here: the session must exist before it signs up the owner, and the
    // company is looked up for the owner who has just signed in.
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("crm"));
    // Read once, so it stays the first owner's company after later sign-ups. The intruder case and
    // the notice queries depend on that.
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());

    // Every client made here gets the status "active", which is why the status count in the search
    // case has a single entry.
    static Client addNamed(const QString &name, const QString &email = {},
                           std::optional<QString> contactPerson = std::nullopt,
                           std::optional<QString> city = std::nullopt)
    {
        return runTask(CrmService::addClient(name, contactPerson, email, "", std::nullopt, "", city, std::nullopt,
                                             std::nullopt, "active", {}, std::nullopt));
    }
    // Builds the project in memory only; nothing is stored until it goes to ProjectsService::add.
    // The client's name is copied beside the id, so the name can outlive the link.
    static Project projectFor(const std::optional<Client> &client, const QString &name)
    {
        Project p;
        p.name = name;
        if (client) {
            p.clientId = client->id;
            p.clientName = client->name;
        }
        return p;
    }
    // Keeps the order of the list, so comparing its result checks the order of the clients as well
    // as which ones were found.
    static QStringList namesOf(const QList<Client> &clients)
    {
        QStringList names;
        for (const Client &c : clients)
            names.append(c.name);
        return names;
    }
    // Runs a query whose one parameter, $1, is the id. The answer is compared as text: a count of
    // one is "1" and a true SQL comparison is "t".
    QByteArray count(const QByteArray &sql, const QString &id) const { return superuserQuery(sql, {id.toUtf8()}); }
    // Passes only when the task throws an AppException with exactly this message. Another kind of
    // exception is not caught here and fails the case by itself. The task is taken without a
    // result, so calls that return a value go through discard first.
    static void expectAppError(QCoro::Task<> task, const char *message)
    {
        try {
            runTask(std::move(task));
            // Reached only when the task finished without throwing.
            ADD_FAILURE() << "expected \"" << message << "\"";
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
};

// Turns a task with a result into one without. An exception inside the awaited task comes out of
// co_await and travels on, so expectAppError still sees it.
template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

TEST_F(CustomersStackTest, SearchFindsExactlyTheCompanysMatchesWhateverTheTextHolds)
{
    // Another company gets a client with the same name as one of the searcher's. If search crossed
    // companies, the first case below would list the name twice.
    session.signUpOwner(QStringLiteral("crm-other"));
    addNamed("Smith, Jones (Pty) Ltd");
    session.signUpOwner(QStringLiteral("crm-searcher"));
    // The names hold a comma, parentheses, quotes, a backslash and a percent sign, which can carry
    // a meaning of their own in a filter or a LIKE pattern. Search has to treat them as plain
    // text.
    for (const char *name : {"Smith, Jones (Pty) Ltd", "Say \"hi\"", "back\\slash", "Backslash Ltd", "100% Cotton"})
        addNamed(name);
    // Its email and contact person hold words its name lacks, so a match on either proves that
    // these columns are searched too.
    addNamed("Plain Co", "sales@plain.co.za", QString("Jo Dot"));

    // The first text also has outer blanks and lower case. The text with a backslash must not find
    // "Backslash Ltd", and "ltd" expects its two matches in the order they were added.
    const struct {
        const char *text;
        QStringList names;
    } cases[] = {
        {"  smith, jones (pty)  ", {"Smith, Jones (Pty) Ltd"}},
        {"\"hi\"", {"Say \"hi\""}},
        {"back\\slash", {"back\\slash"}},
        {"100%", {"100% Cotton"}},
        {"PLAIN.CO.ZA", {"Plain Co"}},
        {"jo dot", {"Plain Co"}},
        {"ltd", {"Smith, Jones (Pty) Ltd", "Backslash Ltd"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(runTask(CrmService::search(c.text))), c.names) << c.text;
    // Five clients from the loop and Plain Co make six; the other company's Smith, Jones is not
    // among them.
    EXPECT_EQ(runTask(CrmService::search("  ")).size(), 6) << "a blank text finds every client of the company";
    EXPECT_EQ(runTask(CrmService::statusCounts()), (QMap<QString, int>{{"active", 6}}));
}

// The first owner stores one row of each kind, then a second owner tries to change them by id.
// Some calls throw and others finish quietly without effect, so the stored rows at the end are the
// real proof.
TEST_F(CustomersStackTest, AnotherOwnerReachesNoneOfTheRowsById)
{
    const Client client = addNamed("Acme", "info@acme.test");
    runTask(CrmService::addInteraction(client.id, "Called", "call"));
    const Project project = runTask(ProjectsService::add(projectFor(client, "Roof")));
    const ProjectTask task = runTask(ProjectsService::addTask(project.id, "Gutters"));

    // From here on every service call runs as the second owner, while the ids still belong to the
    // first.
    session.signUpOwner(QStringLiteral("crm-intruder"));
    EXPECT_EQ(runTask(CrmService::getById(client.id)), std::nullopt);
    EXPECT_EQ(runTask(ProjectsService::getById(project.id)), std::nullopt);
    Client changedClient = client;
    changedClient.name = "Taken";
    // Updating or deleting a row that is out of reach raises nothing; an exception here would fail
    // the case. Only the check on the stored name shows that nothing changed.
    runTask(CrmService::updateClient(changedClient));
    runTask(CrmService::deleteClient(client.id));
    expectAppError(CrmService::appendClientNote(client.id, "mine"), "Client not found");
    // Adding under another company's client or project must throw, unlike the quiet updates and
    // deletes.
    EXPECT_ANY_THROW(runTask(CrmService::addInteraction(client.id, "Planted", "call")));
    Project changedProject = project;
    changedProject.name = "Taken";
    runTask(ProjectsService::update(changedProject));
    runTask(ProjectsService::updateTaskStatus(task.id, "done"));
    runTask(ProjectsService::delete_(project.id));
    EXPECT_ANY_THROW(runTask(ProjectsService::addTask(project.id, "Planted")));

    // Nor can the intruder move a row of its own into the company, or link another company's client.
    Project own = runTask(ProjectsService::add(projectFor(std::nullopt, "Own")));
    // The second owner may change this project, so the refusal can only come from the new company
    // id.
    Project moved = own;
    moved.companyId = companyId;
    EXPECT_ANY_THROW(runTask(ProjectsService::update(moved)));
    Project linked = own;
    // Here the company stays right and only the linked client is foreign.
    linked.clientId = client.id;
    EXPECT_ANY_THROW(runTask(ProjectsService::update(linked)));

    EXPECT_EQ(superuserRow("clients", "id", client.id).value("name"), "Acme");
    EXPECT_EQ(superuserRow("projects", "id", project.id).value("name"), "Roof");
    // Had the status change got through, the task would be "done" and carry a completion time, so
    // both columns are checked.
    const QJsonObject storedTask = superuserRow("tasks", "id", task.id);
    EXPECT_EQ(storedTask.value("status"), "todo");
    EXPECT_TRUE(storedTask.value("completed_at").isNull());
    EXPECT_EQ(count("select count(*) from client_interactions where client_id = $1", client.id), "1");
    EXPECT_EQ(count("select count(*) from tasks where project_id = $1", project.id), "1");
    // Only "Roof" counts for the first company; a second project would mean that "Own" had moved
    // in.
    EXPECT_EQ(count("select count(*) from projects where company_id = $1", companyId), "1");
    EXPECT_EQ(superuserRow("projects", "id", own.id).value("client_id"), QJsonValue::Null);
}

TEST_F(CustomersStackTest, DeletingAClientTakesItsInteractionsAndUnlinksItsProjects)
{
    const Client client = addNamed("Acme");
    // Johannesburg is two hours ahead of UTC, so 09:00 there is 07:00Z, the moment the query below
    // compares with.
    const QDateTime meeting(QDate(2027, 3, 1), QTime(9, 0), QTimeZone("Africa/Johannesburg"));
    runTask(CrmService::addInteraction(client.id, "Site visit", "meeting", meeting));
    // PostgreSQL compares the two moments itself, so the zone in which it would print the date
    // does not matter.
    EXPECT_EQ(count("select date = '2027-03-01T07:00:00Z' from client_interactions where client_id = $1", client.id),
              "t") << "the meeting keeps its moment, offset included";
    const Project project = runTask(ProjectsService::add(projectFor(client, "Roof")));

    runTask(CrmService::deleteClient(client.id));
    EXPECT_EQ(runTask(CrmService::getById(client.id)), std::nullopt);
    EXPECT_EQ(count("select count(*) from client_interactions where client_id = $1", client.id), "0");
    const std::optional<Project> kept = runTask(ProjectsService::getById(project.id));
    ASSERT_TRUE(kept);
    // Deleting the client empties the link but keeps the project, and the name copied by
    // projectFor still tells whom it was for.
    EXPECT_EQ(kept->clientId, std::nullopt);
    EXPECT_EQ(kept->clientName, "Acme");
}

TEST_F(CustomersStackTest, EmptiedFieldsAreClearedAndBlankNamesRefused)
{
    Client client = addNamed("Acme", "", QString("Jo"), QString("Durban"));
    EXPECT_EQ(client.city, "Durban");
    // A field can be emptied in two ways, by an empty text or by resetting the optional. Both must
    // be stored as null.
    client.city = "";
    client.contactPerson.reset();
    runTask(CrmService::updateClient(client));
    const QJsonObject clientRow = superuserRow("clients", "id", client.id);
    EXPECT_TRUE(clientRow.value("city").isNull());
    EXPECT_TRUE(clientRow.value("contact_person").isNull());

    Project project = projectFor(client, "Roof");
    project.description = "Tiles";
    project.budget = 1200;
    project.startDate = QDate(2027, 4, 1);
    // The stored project replaces the local one, so the update below carries the id of the saved
    // row.
    project = runTask(ProjectsService::add(project));
    project.description = "";
    project.budget.reset();
    project.startDate.reset();
    // The client's name stays set; only the link is cleared.
    project.clientId.reset();
    runTask(ProjectsService::update(project));
    const QJsonObject projectRow = superuserRow("projects", "id", project.id);
    for (const char *cleared : {"description", "budget", "start_date", "client_id"})
        EXPECT_TRUE(projectRow.value(cleared).isNull()) << cleared;

    expectAppError(discard(CrmService::addClient("   ", std::nullopt, "", "", std::nullopt, "", std::nullopt,
                                                 std::nullopt, std::nullopt, "active", {}, std::nullopt)),
                   "Required");
    // Tabs count as blank too, and an update is held to the same rule as an insert.
    client.name = " \t ";
    expectAppError(CrmService::updateClient(client), "Required");
    expectAppError(discard(ProjectsService::add(projectFor(std::nullopt, "  "))), "Required");
    // One client named Acme shows both refusals at once: no blank client was added and the name
    // was not overwritten.
    EXPECT_EQ(namesOf(runTask(CrmService::getAll())), QStringList{"Acme"});
}

TEST_F(CustomersStackTest, TasksKeepTheirTitleAndTheirLastCompletion)
{
    const Project project = runTask(ProjectsService::add(projectFor(std::nullopt, "Roof")));
    const ProjectTask first = runTask(ProjectsService::addTask(project.id, "  Gutters "));
    runTask(ProjectsService::addTask(project.id, "Flashing"));
    runTask(ProjectsService::addTask(project.id, "Paint"));
    // Titles are stored as typed, outer blanks included.
    EXPECT_EQ(first.title, "  Gutters ");

    // Fixes the time at 10:00 in Johannesburg, which is 08:00Z, so the completion time can be
    // compared exactly.
    Clock::setNow([] { return QDateTime(QDate(2027, 3, 1), QTime(10, 0), QTimeZone("Africa/Johannesburg")); });
    runTask(ProjectsService::updateTaskStatus(first.id, "done"));
    // The real clock is back before the task is reopened, so a time written by the reopening would
    // differ from 08:00Z.
    Clock::reset();
    runTask(ProjectsService::updateTaskStatus(first.id, "todo"));
    EXPECT_EQ(count("select completed_at = '2027-03-01T08:00:00Z' from tasks where id = $1", first.id), "t");

    runTask(ProjectsService::updateTaskStatus(first.id, "done"));
    const std::optional<Project> stored = runTask(ProjectsService::getById(project.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->tasks.size(), 3);
    // One task of three is done: 100 / 3 is 33.3, shown as 33.
    EXPECT_EQ(stored->progressPercent(), 33);
}

TEST_F(CustomersStackTest, ConversionsNumberInTheirOwnSeries)
{
    // The year comes from the app's Clock, as the expected numbers contain it.
    const QString year = QString::number(Clock::now().date().year());
    // The company may already have a settings row, so the insert falls back to an update. The
    // prefix 'Q-' must not turn up in the converted quote's number.
    superuserQuery("insert into public.app_settings (company_id, quote_prefix) values ($1, 'Q-') "
                   "on conflict (company_id) do update set quote_prefix = excluded.quote_prefix",
                   {companyId.toUtf8()});
    // An existing quote ending in 0007 makes 0008 the next number in the KT series.
    superuserQuery("insert into public.quotes (company_id, quote_number) values ($1, $2)",
                   {companyId.toUtf8(), ("KT-" + year + "-0007").toUtf8()});
    Project project = projectFor(std::nullopt, "Roof");
    project.clientName = "Acme";
    project.description = "Tiles and gutters";
    project.budget = 2500;
    project = runTask(ProjectsService::add(project));

    const QString quoteId = runTask(ProjectsService::convertToQuote(project.id));
    const QJsonObject quote = superuserRow("quotes", "id", quoteId);
    EXPECT_EQ(quote.value("quote_number"), "KT-" + year + "-0008");
    EXPECT_EQ(quote.value("source_project_id"), project.id);
    EXPECT_EQ(quote.value("client_name"), "Acme");
    // Name and budget become the single line of the quote: "Project: " with the name, and 2500 as
    // its unit price.
    EXPECT_EQ(superuserQuery("select description || ' ' || unit_price from quote_items where quote_id = $1",
                             {quoteId.toUtf8()}),
              "Project: Roof 2500");

    const QString invoiceId = runTask(ProjectsService::convertToInvoice(project.id));
    const QJsonObject invoice = superuserRow("invoices", "id", invoiceId);
    // The company has no invoice yet, so this series starts at 0001 whatever the quotes have
    // reached.
    EXPECT_EQ(invoice.value("invoice_number"), "INV-" + year + "-0001");
    EXPECT_EQ(invoice.value("status"), "sent");
    EXPECT_EQ(invoice.value("notes"), "Tiles and gutters");
    EXPECT_EQ(invoice.value("source_project_id"), project.id);

    // A fresh random id, written without braces, belongs to no project.
    expectAppError(discard(ProjectsService::convertToQuote(QUuid::createUuid().toString(QUuid::WithoutBraces))),
                   "Project not found");
}

TEST_F(CustomersStackTest, EmployeesHearOfProjectsAndASaveStandsWithoutItsNotice)
{
    // Sorted by time, with the title deciding between notices of the same moment, so the positions
    // checked below are stable.
    const auto notices = [this] {
        return superuserRows("select title || ' | ' || body from companion_notifications where company_id = $1 "
                             "order by created_at, title",
                             {companyId.toUtf8()});
    };
    const Client client = addNamed("Acme");
    Project project = runTask(ProjectsService::add(projectFor(client, "Roof")));
    project.status = "completed";
    // The first save moves the status to completed and is announced as a completion. The second
    // finds it already completed and is announced as a plain update.
    runTask(ProjectsService::update(project));
    runTask(ProjectsService::update(project));
    const QList<QList<QByteArray>> written = notices();
    // Stops the case here if a notice is missing, because the next lines index the list.
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0].value(0), "New project created | Project \"Roof\" was created for Acme.");
    EXPECT_EQ(written[1].value(0), "Project completed | Project \"Roof\" for Acme was marked complete.");
    EXPECT_EQ(written[2].value(0), "Project updated | Project \"Roof\" for Acme was updated.");

    // Given back however the case ends: the stack is shared. Cases running meanwhile lose their
    // notices too, so no other case counts notices.
    struct Regrant {
        // A destructor runs even when the save below throws, so the right to insert returns in
        // that case too.
        ~Regrant() { superuserQuery("grant insert on public.companion_notifications to authenticated"); }
    };
    superuserQuery("revoke insert on public.companion_notifications from authenticated");
    // Declared outside the block so that the result is still there once the right has been given
    // back.
    std::optional<Project> added;
    {
        const Regrant regrant;
        added = runTask(ProjectsService::add(projectFor(std::nullopt, "Fence")));
    }
    ASSERT_TRUE(added);
    EXPECT_EQ(superuserRow("projects", "id", added->id).value("name"), "Fence");
    // Still the three from before: Fence was saved and its notice was not.
    EXPECT_EQ(notices().size(), 3);
}

} // namespace
