// The project and task records, their statuses, and when a save tells employees the project is done.
#include "app/core/json_field_reader.h"
#include "app/customers/projects/project.h"
#include "app/customers/projects/project_status.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// The title repeats the id, and no priority is given, so tasks built from this show the default
// priority.
QJsonObject taskRow(const char *id, const char *status)
{
    return {{"id", id}, {"project_id", "p-1"}, {"title", id}, {"status", status}, {"created_at", "2027-01-01T00:00:00Z"}};
}

// A row with no status, budget, dates or tasks that fromRow still accepts. Tests add to it or take
// away from it to try one rule at a time.
QJsonObject projectRow()
{
    return {{"id", "p-1"},
            {"company_id", "co-1"},
            {"name", "Roof"},
            {"created_at", "2027-01-01T08:00:00Z"},
            {"updated_at", "2027-01-02T08:00:00Z"}};
}

TEST(ProjectRecord, ReadsDatesBudgetAndTasks)
{
    QJsonObject row = projectRow();
    // A whole number in the JSON must read as the same amount in the floating-point budget.
    row.insert("budget", 15000);
    row.insert("start_date", "2027-02-03");
    row.insert("due_date", "not a date");
    // A null status reads as "active", not as an empty text.
    row.insert("status", QJsonValue::Null);
    // Two of three tasks are done, which is 66.67 percent and is reported as 66.
    row.insert("tasks", QJsonArray{taskRow("t1", "done"), taskRow("t2", "todo"), taskRow("t3", "done")});
    const Project p = Project::fromRow(row);
    EXPECT_EQ(p.budget, 15000.0);
    EXPECT_EQ(p.startDate, QDate(2027, 2, 3));
    EXPECT_EQ(p.dueDate, std::nullopt) << "an unparseable date is no date";
    EXPECT_EQ(p.status, "active");
    // Stops here on a wrong count, because the next line indexes into the list.
    ASSERT_EQ(p.tasks.size(), 3);
    EXPECT_EQ(p.tasks[1].priority, "medium");
    EXPECT_EQ(p.completedTasks(), 2);
    EXPECT_EQ(p.progressPercent(), 66) << "truncated, not rounded";
    // This row has no tasks, so the share must come out as 0 and not as a division by zero.
    EXPECT_EQ(Project::fromRow(projectRow()).progress(), 0.0) << "no tasks, no progress";
}

TEST(ProjectRecord, RowsWithoutTheirTimestampsAreRefused)
{
    // Timestamps are treated more strictly than the start and due dates: a bad due date reads as
    // none, but a missing updated_at refuses the whole row.
    QJsonObject noUpdate = projectRow();
    noUpdate.remove("updated_at");
    EXPECT_THROW(Project::fromRow(noUpdate), JsonTypeError);
    QJsonObject badTask = projectRow();
    // The project row around this task is valid, so the exception can come only from the task's
    // missing created_at.
    QJsonObject task = taskRow("t1", "todo");
    task.remove("created_at");
    badTask.insert("tasks", QJsonArray{task});
    EXPECT_THROW(Project::fromRow(badTask), JsonTypeError) << "one bad task fails the project";
}

TEST(ProjectRecord, InsertLeavesOutWhatIsUnsetWhileUpdateClearsIt)
{
    Project p;
    p.companyId = "co-1";
    p.name = "Roof";
    // Set but empty, to show that an empty description counts as unset: the insert leaves it out
    // and the update writes it as null.
    p.description = "";
    p.sourceDealId = "d-1";
    p.dueDate = QDate(2027, 5, 6);
    // The status was never set here, so "active" is the record's own default. The id is not part
    // of the written row.
    EXPECT_EQ(p.toRow(), (QJsonObject{{"company_id", "co-1"}, {"name", "Roof"}, {"status", "active"},
                                      {"source_deal_id", "d-1"}, {"due_date", "2027-05-06"}}));
    const QJsonObject update = p.toUpdateRow();
    // An update has to send an explicit null for a field the user emptied; a column left out of
    // the row would keep its old value.
    for (const char *cleared : {"client_id", "client_name", "description", "start_date", "budget"}) {
        SCOPED_TRACE(cleared);
        ASSERT_TRUE(update.contains(cleared));
        EXPECT_TRUE(update.value(cleared).isNull());
    }
    EXPECT_FALSE(update.contains("source_ticket_id")) << "source links are not the editor's to clear";
}

TEST(ProjectTaskRecord, CompletionIsWrittenWithItsOffset)
{
    ProjectTask t;
    t.projectId = "p-1";
    t.title = "Gutters";
    // South Africa keeps UTC+2 all year, so 10:00 is written as 10:00 with +02:00. The local time
    // and its offset are kept, not converted to UTC, and the milliseconds are written even when
    // they are zero.
    t.completedAt = QDateTime(QDate(2027, 3, 1), QTime(10, 0), QTimeZone("Africa/Johannesburg"));
    EXPECT_EQ(t.toRow().value("completed_at"), "2027-03-01T10:00:00.000+02:00");
}

TEST(ProjectStatusTable, WireTextLabelAndMoves)
{
    const struct {
        ProjectStatus status;
        const char *wire;
        const char *label;
    } projects[] = {
        {ProjectStatus::Planning, "planning", "Planning"},   {ProjectStatus::Active, "active", "Active"},
        {ProjectStatus::OnHold, "on_hold", "On hold"},       {ProjectStatus::Completed, "completed", "Completed"},
        {ProjectStatus::Cancelled, "cancelled", "Cancelled"},
    };
    // Ties the table to the real list: a status added to the list but not to the table fails here
    // before the loop could pass it over.
    ASSERT_EQ(ProjectStatuses::all().size(), std::size(projects));
    for (const auto &row : projects) {
        EXPECT_EQ(ProjectStatuses::wireText(row.status), row.wire);
        EXPECT_EQ(ProjectStatuses::fromWire(row.wire), row.status);
        EXPECT_EQ(ProjectStatuses::label(row.status), row.label);
        // Tries every pair of statuses. A project may move freely from any status to any other,
        // even out of completed or cancelled; just staying where it is does not count as a move.
        for (ProjectStatus to : ProjectStatuses::all())
            EXPECT_EQ(ProjectStatuses::canMove(row.status, to), to != row.status) << row.wire;
    }
    // Wire text is matched with its letter case, and an unknown text falls back to Active.
    // "Completed" with a capital is therefore not the completed status.
    EXPECT_EQ(ProjectStatuses::fromWire("Completed"), ProjectStatus::Active);

    const struct {
        TaskStatus status;
        const char *wire;
        const char *label;
        std::optional<TaskStatus> next;
    } tasks[] = {
        {TaskStatus::Todo, "todo", "To do", TaskStatus::InProgress},
        {TaskStatus::InProgress, "in_progress", "In progress", TaskStatus::Review},
        {TaskStatus::Review, "review", "Review", TaskStatus::Done},
        {TaskStatus::Done, "done", "Done", std::nullopt},
    };
    ASSERT_EQ(TaskStatuses::all().size(), std::size(tasks));
    for (const auto &row : tasks) {
        EXPECT_EQ(TaskStatuses::wireText(row.status), row.wire);
        EXPECT_EQ(TaskStatuses::fromWire(row.wire), row.status);
        EXPECT_EQ(TaskStatuses::label(row.status), row.label);
        EXPECT_EQ(TaskStatuses::next(row.status), row.next);
        EXPECT_FALSE(TaskStatuses::canMove(row.status, TaskStatus::Todo)) << "no step goes back";
    }

    const struct {
        TaskPriority priority;
        const char *wire;
        const char *label;
    } priorities[] = {
        {TaskPriority::Low, "low", "Low"},
        {TaskPriority::Medium, "medium", "Medium"},
        {TaskPriority::High, "high", "High"},
        {TaskPriority::Urgent, "urgent", "Urgent"},
    };
    ASSERT_EQ(TaskPriorities::all().size(), std::size(priorities));
    for (const auto &row : priorities) {
        EXPECT_EQ(TaskPriorities::wireText(row.priority), row.wire);
        EXPECT_EQ(TaskPriorities::fromWire(row.wire), row.priority);
        EXPECT_EQ(TaskPriorities::label(row.priority), row.label);
    }
    // An empty priority falls back to Medium, the same default a task row without a priority gets.
    EXPECT_EQ(TaskPriorities::fromWire(""), TaskPriority::Medium);
}

TEST(ProjectStatusTable, OnlyAChangeIntoCompletedCompletesAProject)
{
    const struct {
        // The status before the save, unset when none is stored. A project with no stored status
        // that is given "completed" counts as completing.
        std::optional<QString> stored;
        const char *given;
        // True just when the save brings the project into completed. Saving an already completed
        // project again gives false, so a repeated save is not a second completion.
        bool completes;
    } cases[] = {
        {QString("active"), "completed", true},
        {std::nullopt, "completed", true},
        {QString("completed"), "completed", false},
        {QString("completed"), "active", false},
        {QString("planning"), "on_hold", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectStatuses::completesProject(c.stored, c.given), c.completes)
            << c.stored.value_or("none").toStdString() << " -> " << c.given;
}

} // namespace
