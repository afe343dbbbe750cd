// The project list, form and page against the shared stack: what the owner does on each screen is
// checked in the stored rows.
#include "app/customers/clients/crm_service.h"
#include "app/customers/projects/projects_service.h"
#include "app/customers/work/add_project_screen.h"
#include "app/customers/work/projects_screen.h"
#include "app/shell/client_autocomplete_field.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/kt_refresh_action.h"
#include "tests/app/customers/work/work_screens_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>

namespace kestrel::test {
namespace {

// Works the project list and the add and edit form as the owner would, with clicks, keys and
// routes, and reads the result back through ProjectsService. Projects are seeded through the
// service, a route is opened, and the screen is taken with shown(). Saving and deleting finish
// later on the event loop, so a test waits for a message, a location or a changed list before it
// reads the store. The answer to a confirm dialog must be set before the key or menu choice that
// opens it. Row pointers are fetched again after the list changes, because its rows may be
// rebuilt.
class ProjectScreensTest : public WorkScreensTest {
protected:
    static Project stored(const QString &name, const QString &status, std::optional<QDate> start,
                          std::optional<double> budget = std::nullopt)
    {
        Project project;
        project.name = name;
        project.status = status;
        project.startDate = start;
        project.budget = budget;
        project.createdAt = Clock::now();
        return runTask(ProjectsService::add(project));
    }
    static QStringList storedNames()
    {
        QStringList names;
        for (const Project &project : runTask(ProjectsService::getAll()))
            names.append(project.name);
        return names;
    }
    QList<QWidget *> rows(ProjectsScreen *screen)
    {
        QCoreApplication::processEvents(); // rows added to a shown list appear once the loop runs
        QList<QWidget *> found;
        // Rows filtered out of the list can still be children of the screen, so hidden ones are
        // skipped. The order found is taken as the order on screen.
        for (KtListCard *card : screen->findChildren<KtListCard *>(QStringLiteral("projectRow"))) {
            if (card->isVisible())
                found.append(card);
        }
        return found;
    }
};

// Three projects start in March and one in February. The month, chip and day filters are narrowed
// in turn before any row is deleted, since the later steps count on Charlie being first.
TEST_F(ProjectScreensTest, ListNarrowsByMonthStatusAndDayAndDeletesFromMenuAndKeyboard)
{
    stored(QStringLiteral("Alpha roof"), QStringLiteral("active"), QDate(2025, 3, 5));
    stored(QStringLiteral("Bravo geyser"), QStringLiteral("planning"), QDate(2025, 3, 5));
    const Project charlie = stored(QStringLiteral("Charlie wiring"), QStringLiteral("completed"), QDate(2025, 3, 20));
    stored(QStringLiteral("Delta paving"), QStringLiteral("active"), QDate(2025, 2, 10));
    // Three tasks with one done make a third, which the row shows as 33%.
    runTask(ProjectsService::addTask(charlie.id, QStringLiteral("Quote")));
    const ProjectTask done = runTask(ProjectsService::addTask(charlie.id, QStringLiteral("Wire")));
    runTask(ProjectsService::addTask(charlie.id, QStringLiteral("Test")));
    runTask(ProjectsService::updateTaskStatus(done.id, QStringLiteral("done")));

    open(QStringLiteral("/projects"));
    auto *screen = shown<ProjectsScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->month(), QDate(2025, 3, 1));
    // The latest start date comes first. Alpha and Bravo share 5 March, and Bravo, stored after
    // Alpha, stands above it.
    EXPECT_EQ(screen->shownNames(), QStringList({"Charlie wiring", "Bravo geyser", "Alpha roof"}));
    auto *charlieRow = rows(screen).front();
    EXPECT_EQ(charlieRow->findChild<QLabel *>(QStringLiteral("projectProgress"))->text(), "33%");

    screen->toggleCalendar();
    const auto dots = screen->dotDays();
    // Day 5 has one dot for each of its two projects, coloured by status and in the same order as
    // the list.
    ASSERT_EQ(dots.value(5).size(), 2);
    EXPECT_EQ(dots.value(5).at(0), ProjectsScreen::statusColour(QStringLiteral("planning")));
    EXPECT_EQ(dots.value(5).at(1), ProjectsScreen::statusColour(QStringLiteral("active")));
    pictures(QStringLiteral("projects_list"));

    // The steps build on each other: the chip is clicked in each one, while the day chosen in the
    // second stays for those after it.
    struct Step {
        const char *chip;
        std::optional<int> day;
        QStringList names;
    } steps[] = {
        {"active", std::nullopt, {"Alpha roof"}},
        {"active", 5, {"Alpha roof"}},
        {"all", 5, {"Bravo geyser", "Alpha roof"}}, // the chip keeps the day
        {"cancelled", 5, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.chip);
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("chip_") + QLatin1String(step.chip)),
                          Qt::LeftButton);
        // The day is tapped only when it differs from the one chosen, which happens once, in the
        // second step. The last two steps thus prove that a chip click leaves the day alone.
        if (step.day != screen->selectedDay())
            screen->tapDay(step.day);
        EXPECT_EQ(screen->shownNames(), step.names);
        // Alpha, Bravo and Charlie make three, even in the last step where the list itself is
        // empty.
        EXPECT_EQ(screen->monthFiltered().size(), 3); // the month's count ignores chip and day
    }
    pictures(QStringLiteral("projects_empty"));
    // The chip goes back to all first, as "cancelled" would hide the February project too.
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("chip_all")), Qt::LeftButton);
    screen->setMonth(QDate(2025, 2, 1));
    // Day 5 was still chosen in March. Changing the month must drop it, or Delta, which starts on
    // 10 February, would be filtered out.
    EXPECT_EQ(screen->selectedDay(), std::nullopt);
    EXPECT_EQ(screen->shownNames(), QStringList({"Delta paving"}));
    screen->setMonth(QDate(2025, 3, 1));

    // Delete on the focused row, cancelled: nothing goes.
    QWidget *first = rows(screen).front();
    first->setFocus();
    DialogAnswer::setNextAnswer(false);
    QTest::keyClick(first, Qt::Key_Delete);
    QCoreApplication::processEvents();
    // All four are still stored, counting the February one that the list does not show.
    EXPECT_EQ(storedNames().size(), 4);

    // Right-click, Delete…, confirmed: gone from the backend and the list.
    DialogAnswer::setNextAnswer(true);
    rightClickChoose(rows(screen).front(), QStringLiteral("Delete\u2026"));
    // The front row was Charlie, so the other two stay in their order. The wait covers the time
    // the delete takes before the list is refreshed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->shownNames() == QStringList({"Bravo geyser", "Alpha roof"}); }));
    EXPECT_FALSE(runTask(ProjectsService::getById(charlie.id)).has_value());

    // Enter on a row opens it.
    first = rows(screen).front();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/projects/") + first->property("projectId").toString()));
}

TEST_F(ProjectScreensTest, NewProjectFormChecksNameAndBudgetAndStoresTrimmedTexts)
{
    // The route's query fills in the form: the client's name goes into its field and, with the
    // month of the test clock, into the suggested project name.
    open(QStringLiteral("/projects/add?clientName=Acme&clientId=") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto *form = shown<AddProjectScreen>();
    ASSERT_NE(form, nullptr);
    auto *name = static_cast<QLineEdit *>(form->field(QStringLiteral("name")));
    EXPECT_EQ(name->text(), "Acme Project - Mar 2025");
    EXPECT_EQ(static_cast<QLineEdit *>(form->field(QStringLiteral("client")))->text(), "Acme");
    // A client typed by hand is no link to a stored client.
    auto *client = static_cast<QLineEdit *>(form->field(QStringLiteral("client")));
    // The route also gave a client id. Typing over the name must clear it, or the project would be
    // linked to a client other than the one named.
    client->clear();
    QTest::keyClicks(client, QStringLiteral("  Acme Holdings "));
    EXPECT_EQ(form->clientId(), std::nullopt);

    auto *save = form->findChild<QPushButton *>(QStringLiteral("saveProject"));
    // A name of blanks only is refused just like an empty one.
    for (const char *blank : {"", "   "}) {
        SCOPED_TRACE(blank);
        name->setText(QString::fromLatin1(blank));
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(form->nameError()->isVisible());
        EXPECT_EQ(form->nameError()->text(), "Required");
    }
    name->setText(QStringLiteral("  Kitchen refit  "));
    static_cast<QPlainTextEdit *>(form->field(QStringLiteral("description")))->setPlainText(QStringLiteral(" Units \n"));
    auto *budget = static_cast<QLineEdit *>(form->field(QStringLiteral("budget")));
    // Text that is no number must stop the save with a message, not be stored as an empty budget.
    // Enter in this field submits the form, as the save button does.
    budget->setText(QStringLiteral("fifteen"));
    QTest::keyClick(budget, Qt::Key_Return);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Enter a valid amount for Budget (R).")));
    EXPECT_TRUE(storedNames().isEmpty());

    // The comma is read as a thousands separator, so "1,500" is stored as 1500 and not as 1.5.
    budget->setText(QStringLiteral("1,500"));
    form->setStartDate(QDate(2025, 3, 5));
    // The date reads day, month, year without leading zeros, so 5 March is 5/3/2025. The button's
    // text may be padded, hence the trim.
    EXPECT_EQ(form->findChild<QPushButton *>(QStringLiteral("startDate"))->text().trimmed(), "5/3/2025");
    pictures(QStringLiteral("project_form"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Project created")));
    EXPECT_TRUE(waitForLocation(QStringLiteral("/projects")));
    const QList<Project> all = runTask(ProjectsService::getAll());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.front().name, "Kitchen refit");
    EXPECT_EQ(all.front().description, "Units");
    EXPECT_EQ(all.front().clientName, "Acme Holdings");
    EXPECT_EQ(all.front().clientId, std::nullopt);
    EXPECT_EQ(all.front().budget, 1500.0);
    // The test never touches the status, so this is the form's default.
    EXPECT_EQ(all.front().status, "planning");
    EXPECT_EQ(all.front().startDate, QDate(2025, 3, 5));
    EXPECT_EQ(all.front().dueDate, std::nullopt);
}

TEST_F(ProjectScreensTest, ASavedClientPickedFromTheSuggestionsIsLinked)
{
    const Client saved = runTask(CrmService::addClient(QStringLiteral("Acme Holdings"), std::nullopt, QString(), QString(),
                                                       std::nullopt, QString(), std::nullopt, std::nullopt,
                                                       std::nullopt, QStringLiteral("active"), {}, std::nullopt));
    open(QStringLiteral("/projects/add"));
    auto *form = shown<AddProjectScreen>();
    ASSERT_NE(form, nullptr);
    auto *field = form->findChild<ClientAutocompleteField *>();
    ASSERT_NE(field, nullptr);
    // The stored clients load in the background. Typing before they arrive could find no
    // suggestion to pick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field->isLoading(); }));
    static_cast<QLineEdit *>(form->field(QStringLiteral("name")))->setText(QStringLiteral("Roof"));
    auto *client = static_cast<QLineEdit *>(form->field(QStringLiteral("client")));
    client->setFocus();
    // The match ignores case and may start inside the name: "holdings" finds "Acme Holdings".
    QTest::keyClicks(client, QStringLiteral("holdings"));
    ASSERT_TRUE(field->popup() && field->popup()->isVisible());
    QTest::keyClick(client, Qt::Key_Down);
    // Enter in the open list picks the client; it does not save the form.
    QTest::keyClick(client, Qt::Key_Return);
    EXPECT_EQ(client->text(), "Acme Holdings");
    EXPECT_EQ(form->clientId(), saved.id);
    // Nothing stored yet proves that the first Enter went to the list alone.
    EXPECT_TRUE(storedNames().isEmpty());

    // With the client picked, the same key in the same field now saves the form.
    QTest::keyClick(client, Qt::Key_Return);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Project created")));
    const QList<Project> all = runTask(ProjectsService::getAll());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.front().clientId, saved.id);
}

// The project is saved once untouched and once with fields emptied, so both a lost value and a
// value that cannot be removed would be noticed.
TEST_F(ProjectScreensTest, EditKeepsBudgetDecimalsClearsEmptiedFieldsAndRefusesAMissingProject)
{
    Project project = stored(QStringLiteral("Boundary wall"), QStringLiteral("active"), QDate(2025, 3, 1), 1234.56);
    project.description = QStringLiteral("Plastered both sides");
    project.clientName = QStringLiteral("Mrs Dlamini");
    // The helper takes no description or client, so these are added with an update. They give the
    // second save something to clear.
    runTask(ProjectsService::update(project));

    open(QStringLiteral("/projects/") + project.id + QStringLiteral("/edit"));
    auto *form = shown<AddProjectScreen>();
    ASSERT_NE(form, nullptr);
    auto *budget = static_cast<QLineEdit *>(form->field(QStringLiteral("budget")));
    EXPECT_EQ(budget->text(), "1234.56");
    EXPECT_EQ(static_cast<QComboBox *>(form->field(QStringLiteral("status")))->currentData().toString(), "active");
    // Saving with no change must bring back 1234.56 exactly. A budget rounded for display would
    // lose its cents here.
    form->save();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Project updated")));
    EXPECT_TRUE(waitForLocation(QStringLiteral("/projects")));
    EXPECT_EQ(runTask(ProjectsService::getById(project.id))->budget, 1234.56);

    appRouter->go(QStringLiteral("/projects/") + project.id + QStringLiteral("/edit"));
    form = shown<AddProjectScreen>();
    ASSERT_NE(form, nullptr);
    // The earlier pointer belonged to the form that closed after saving, so the field is taken
    // from the new one.
    budget = static_cast<QLineEdit *>(form->field(QStringLiteral("budget")));
    budget->clear();
    static_cast<QPlainTextEdit *>(form->field(QStringLiteral("description")))->setPlainText(QStringLiteral("  "));
    static_cast<QLineEdit *>(form->field(QStringLiteral("client")))->clear();
    form->save();
    EXPECT_TRUE(waitForLocation(QStringLiteral("/projects")));
    const Project cleared = *runTask(ProjectsService::getById(project.id));
    // Emptied fields are stored as no value, not as zero or an empty text, and a description of
    // blanks counts as empty.
    EXPECT_EQ(cleared.budget, std::nullopt);
    EXPECT_EQ(cleared.description, std::nullopt);
    EXPECT_EQ(cleared.clientName, std::nullopt);
    EXPECT_EQ(cleared.name, "Boundary wall");

    // Another owner's id, or none at all: nothing to edit and nothing saved in its place.
    appRouter->go(QStringLiteral("/projects/") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                  + QStringLiteral("/edit"));
    form = shown<AddProjectScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isNotFound());
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("projectNotFound"))->isVisible());
    // save() is called directly, past any button, and must still refuse when no project was
    // loaded.
    form->save();
    // Leaves time for a wrongly started save to reach the store before the names are read. An
    // extra project would then appear beside "Boundary wall".
    QTest::qWait(50);
    EXPECT_EQ(storedNames(), QStringList({"Boundary wall"}));
}

} // namespace
} // namespace kestrel::test
