// Job cards against the real stack: the day's automatic project (made once, shared by cards saved
// at the same moment), projects found or made by name, the fence around another company's cards,
// and cards that outlive their project.
#include "app/core/app_exception.h"
#include "app/core/supabase_service.h"
#include "app/customers/jobcards/job_cards_service.h"
#include "app/customers/projects/projects_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <ostream>

#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the global namespace,
// where QString is declared. With it, a failed comparison prints readable text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Midnight at the start of the day; adding 15 hours to it below stays within the same date.
const QDateTime kMarch5(QDate(2025, 3, 5), QTime(0, 0));
// A late hour on the next day, so the project name must come from the date alone.
const QDateTime kMarch6Evening(QDate(2025, 3, 6), QTime(21, 30));

// GoogleTest builds a new fixture for each test, so each starts with a newly signed-up owner. The
// service calls are static and take no session: they act for whoever is signed in at that moment,
// which is why a second sign-up or a sign-out inside a test changes what later calls may see and
// do.
class JobCardsStackTest : public ::testing::Test {
protected:
    // Must stay declared before owner: members are initialised in declaration order, and owner's
    // initialiser signs up through this session.
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("jobcards"));

    // Fills in fixed hours with empty notes and signature. Leaving projectId unset is what sends
    // the card to the automatic project of its day; passing an id files it there directly.
    static JobCard addCard(const QString &worker, const QDateTime &day, std::optional<QString> projectId = {})
    {
        return runTask(JobCardsService::add(worker, QStringLiteral("Work of ") + worker, day, QStringLiteral("08:00"),
                                            QStringLiteral("17:00"), QString(), QString(), projectId));
    }
    // Asks the database directly as superuser, so the answer does not depend on which owner is
    // signed in. The one parameter is bound as $1, and the output is trimmed so that a count
    // compares equal to text such as "2".
    static QByteArray sql(const QByteArray &query, const QString &param)
    {
        return superuserQuery(query, {param.toUtf8()}).trimmed();
    }
};

// The day is taken by value because a coroutine may outlive its caller's arguments; a reference
// could dangle after the first suspension.
QCoro::Task<QList<JobCard>> addTogether(QDateTime day)
{
    // Both start before either has its project: they race for the day's project.
    QCoro::Task<JobCard> first = JobCardsService::add("Ann", "Wiring", day, "08:00", "12:00", "", "");
    // A QCoro task starts running when it is called, not when it is awaited. Both calls therefore
    // have to come before the first co_await; awaiting the first card here would save the two one
    // after the other and leave no race to test.
    QCoro::Task<JobCard> second = JobCardsService::add("Ben", "Plumbing", day, "13:00", "17:00", "", "");
    const JobCard a = co_await std::move(first);
    const JobCard b = co_await std::move(second);
    co_return QList<JobCard>{a, b};
}

TEST_F(JobCardsStackTest, DayProjectIsMadeOnceAndReusedAndAnotherDayGetsItsOwn)
{
    // A new owner sees no cards, so the later counts and the order start from nothing.
    EXPECT_TRUE(runTask(JobCardsService::getAll()).isEmpty());
    const JobCard first = addCard("Thabo", kMarch5);
    EXPECT_EQ(first.projectName, "Job Cards - 2025-03-05");
    const std::optional<Project> project = runTask(ProjectsService::getById(first.projectId));
    // Stops the test if there is no project, since the lines below dereference the optional.
    ASSERT_TRUE(project);
    EXPECT_EQ(project->description, "Auto-created from job cards captured on 2025-03-05.");
    EXPECT_EQ(project->status, "active");
    EXPECT_EQ(project->startDate, QDate(2025, 3, 5));

    // 15:00 on the same date: another time of day must still find the first card's project.
    const JobCard second = addCard("Lerato", kMarch5.addSecs(15 * 3600));
    EXPECT_EQ(second.projectId, first.projectId);
    const JobCard other = addCard("Sipho", kMarch6Evening);
    EXPECT_NE(other.projectId, first.projectId);
    EXPECT_EQ(other.projectName, "Job Cards - 2025-03-06");
    // Three cards over two dates make two projects. The count is limited to this owner's company,
    // so rows of other owners do not disturb it.
    EXPECT_EQ(sql("select count(*) from public.projects where company_id = $1", first.companyId), "2");

    // Sipho's card has the later date. Lerato and Thabo share a date, so the card added last comes
    // first.
    QStringList order;
    for (const JobCard &card : runTask(JobCardsService::getAll()))
        order << card.workerName;
    EXPECT_EQ(order, (QStringList{"Sipho", "Lerato", "Thabo"})) << "latest day first, then the newest card";
    EXPECT_EQ(runTask(JobCardsService::getByProject(first.projectId)).size(), 2);
}

TEST_F(JobCardsStackTest, CardsSavedAtOnceShareOneNewDayProject)
{
    const QList<JobCard> cards = runTask(addTogether(kMarch5));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].projectId, cards[1].projectId);
    // Sharing an id is not enough: this also rules out a second project left behind by the save
    // that lost the race.
    EXPECT_EQ(sql("select count(*) from public.projects where company_id = $1", cards[0].companyId), "1");
    EXPECT_EQ(runTask(JobCardsService::getByProject(cards[0].projectId)).size(), 2);
}

TEST_F(JobCardsStackTest, StoresTextsAsGivenAndReadsTimesBack)
{
    // Spaces and the line break in the texts must come back untouched, while the time "8:05" comes
    // back padded as "08:05". From 08:05 to 17:30 is 9h 25m.
    const JobCard card = runTask(JobCardsService::add("  Thabo ", " Fitted\ngeyser ", kMarch5, "8:05", "17:30",
                                                      " gate ", "iVBORw0KGgo="));
    EXPECT_EQ(card.workerName, "  Thabo ");
    EXPECT_EQ(card.workDescription, " Fitted\ngeyser ");
    EXPECT_EQ(card.notes, " gate ");
    EXPECT_EQ(card.startTime, "08:05");
    EXPECT_EQ(card.endTime, "17:30");
    EXPECT_EQ(card.durationLabel(), "9h 25m");
    EXPECT_EQ(card.jobDate.date(), QDate(2025, 3, 5));
    // What add returned must equal what a fresh read gives, so callers can use the returned card
    // without loading it again. A missing card would fail here too, as an empty optional equals no
    // card.
    EXPECT_EQ(runTask(JobCardsService::getById(card.id)), card);
}

TEST_F(JobCardsStackTest, EnsureProjectByNameFindsTheOldestExactMatchElseMakesOne)
{
    Project roof;
    roof.name = "Roof";
    const Project existing = runTask(ProjectsService::add(roof));
    // Counted after "Roof" exists, so an unchanged count after the next call shows that the name
    // was found and nothing was inserted.
    const int before = sql("select count(*) from public.projects where company_id = $1", existing.companyId).toInt();
    EXPECT_EQ(runTask(JobCardsService::ensureProjectByName("Roof")), existing.id);
    EXPECT_EQ(sql("select count(*) from public.projects where company_id = $1", existing.companyId).toInt(), before);

    const QString lower = runTask(JobCardsService::ensureProjectByName("roof"));
    EXPECT_NE(lower, existing.id) << "the name is matched with its letter case";
    const std::optional<Project> made = runTask(ProjectsService::getById(lower));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->status, "active");
    // Unlike a day's automatic project, one made by name gets no start date.
    EXPECT_EQ(made->startDate, std::nullopt);

    // An old duplicate must not block filing a card: the oldest wins.
    runTask(ProjectsService::add(roof));
    // Two projects are now named "Roof", and the lookup must neither fail on the double match nor
    // pick the newer one.
    EXPECT_EQ(runTask(JobCardsService::ensureProjectByName("Roof")), existing.id);
    // An explicit project id is used as given, so the card goes under "Roof" and not under the
    // project for March 5.
    const JobCard filed = addCard("Thabo", kMarch5, existing.id);
    EXPECT_EQ(filed.projectName, "Roof");
}

TEST_F(JobCardsStackTest, AnotherOwnerFindsAndChangesNothing)
{
    const JobCard card = addCard("Thabo", kMarch5);

    // From here on the new owner is the one signed in, so every service call below acts for them,
    // while card still holds the first owner's ids.
    session.signUpOwner(QStringLiteral("jobcards-intruder"));
    EXPECT_EQ(runTask(JobCardsService::getById(card.id)), std::nullopt);
    EXPECT_TRUE(runTask(JobCardsService::getByProject(card.projectId)).isEmpty());
    EXPECT_TRUE(runTask(JobCardsService::getAll()).isEmpty());
    // Deleting a card the owner cannot see raises no error; it simply matches nothing. The count
    // has to come from the superuser query, because this owner's own reads would not show the card
    // either way.
    runTask(JobCardsService::delete_(card.id));
    EXPECT_EQ(sql("select count(*) from public.job_cards where id = $1", card.id), "1");
    // Nor can a card of theirs be filed under A's project.
    EXPECT_ANY_THROW(addCard("Mole", kMarch5, card.projectId));
    // Still just the first owner's card: the refused save left no row behind.
    EXPECT_EQ(sql("select count(*) from public.job_cards where project_id = $1", card.projectId), "1");
    // Their own day project is their own.
    EXPECT_NE(addCard("Mole", kMarch5).projectId, card.projectId);
}

TEST_F(JobCardsStackTest, DeletingAProjectKeepsItsCardsAndDeleteRemovesACard)
{
    const JobCard card = addCard("Thabo", kMarch5);
    const JobCard other = addCard("Lerato", kMarch5);
    // Deleting the project clears the link on its cards and leaves the cards themselves, so the
    // card then reads with an empty project id and no project name.
    runTask(ProjectsService::delete_(card.projectId));
    const std::optional<JobCard> kept = runTask(JobCardsService::getById(card.id));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->projectId, "");
    EXPECT_EQ(kept->projectName, std::nullopt);

    runTask(JobCardsService::delete_(other.id));
    EXPECT_EQ(runTask(JobCardsService::getById(other.id)), std::nullopt);
    // A second delete of the same card is not an error.
    runTask(JobCardsService::delete_(other.id));
    // Of the two cards, the one whose project was deleted is still listed.
    EXPECT_EQ(runTask(JobCardsService::getAll()).size(), 1);
}

TEST_F(JobCardsStackTest, WithoutAnOwnerNothingIsWritten)
{
    runTask(SupabaseService::signOut());
    // Wrapping both lambdas in std::function gives them one type, which the braced list needs. The
    // two entries cover both ways to write: adding a card, and making a project by name.
    for (auto call : {std::function<void()>([] { addCard("Thabo", kMarch5); }),
                      std::function<void()>([] { runTask(JobCardsService::ensureProjectByName("Roof")); })}) {
        try {
            call();
            // Reached when the call does not throw. It records a failure without leaving the loop,
            // so the other call is still tried.
            ADD_FAILURE() << "expected Not signed in";
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), "Not signed in");
        }
    }
    // Reading while signed out gives an empty list, where the writes above throw.
    EXPECT_TRUE(runTask(JobCardsService::getAll()).isEmpty());
}

} // namespace
