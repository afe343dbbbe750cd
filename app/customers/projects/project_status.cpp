/*
 * Maps project statuses, task statuses and task priorities to their stored texts and display
 * labels and back, and decides which status changes count as moves. Each enum has one table, and
 * the list, text and label lookups read it through the shared helpers, so a new value needs both
 * an enumerator and a row. Project moves are free, while task moves follow the order of the task
 * rows.
 */
#include "app/customers/projects/project_status.h"

#include "app/core/wire_table.h"

namespace kestrel {

namespace {

// The first text is what stored rows hold: changing "on_hold" here would make projects already
// saved with it read as Active.
constexpr WireText<ProjectStatus> kProjectTexts[] = {
    {ProjectStatus::Planning, "planning", "Planning"},
    {ProjectStatus::Active, "active", "Active"},
    {ProjectStatus::OnHold, "on_hold", "On hold"},
    {ProjectStatus::Completed, "completed", "Completed"},
    {ProjectStatus::Cancelled, "cancelled", "Cancelled"},
};

// Row order matters: next() steps through the list built from these rows, so inserting a status
// changes which moves are allowed.
constexpr WireText<TaskStatus> kTaskTexts[] = {
    {TaskStatus::Todo, "todo", "To do"},
    {TaskStatus::InProgress, "in_progress", "In progress"},
    {TaskStatus::Review, "review", "Review"},
    {TaskStatus::Done, "done", "Done"},
};

constexpr WireText<TaskPriority> kPriorityTexts[] = {
    {TaskPriority::Low, "low", "Low"},
    {TaskPriority::Medium, "medium", "Medium"},
    {TaskPriority::High, "high", "High"},
    {TaskPriority::Urgent, "urgent", "Urgent"},
};

} // namespace

const QList<ProjectStatus> &ProjectStatuses::all()
{
    static const QList<ProjectStatus> statuses = valuesOf(kProjectTexts);
    return statuses;
}

QString ProjectStatuses::wireText(ProjectStatus status)
{
    return QLatin1String(wireRowOf(kProjectTexts, status).wire);
}

ProjectStatus ProjectStatuses::fromWire(const QString &text)
{
    return fromWireIn(kProjectTexts, text, ProjectStatus::Active);
}

QString ProjectStatuses::label(ProjectStatus status)
{
    return QLatin1String(wireRowOf(kProjectTexts, status).label);
}

bool ProjectStatuses::canMove(ProjectStatus from, ProjectStatus to)
{
    return from != to;
}

// From "active" to "completed" gives true, from "completed" to "completed" false. An empty
// optional compares unequal to the text.
bool ProjectStatuses::completesProject(const std::optional<QString> &storedStatus, const QString &givenStatus)
{
    const QString completed = wireText(ProjectStatus::Completed);
    return givenStatus == completed && storedStatus != completed;
}

const QList<TaskStatus> &TaskStatuses::all()
{
    static const QList<TaskStatus> statuses = valuesOf(kTaskTexts);
    return statuses;
}

QString TaskStatuses::wireText(TaskStatus status)
{
    return QLatin1String(wireRowOf(kTaskTexts, status).wire);
}

TaskStatus TaskStatuses::fromWire(const QString &text)
{
    return fromWireIn(kTaskTexts, text, TaskStatus::Todo);
}

QString TaskStatuses::label(TaskStatus status)
{
    return QLatin1String(wireRowOf(kTaskTexts, status).label);
}

// After Done, next() is empty and equals no status, so every move is refused; skipping a step or
// going back fails too.
bool TaskStatuses::canMove(TaskStatus from, TaskStatus to)
{
    return next(from) == to;
}

std::optional<TaskStatus> TaskStatuses::next(TaskStatus status)
{
    const qsizetype at = all().indexOf(status);
    if (at + 1 >= all().size())
        return std::nullopt;
    return all().at(at + 1);
}

const QList<TaskPriority> &TaskPriorities::all()
{
    static const QList<TaskPriority> priorities = valuesOf(kPriorityTexts);
    return priorities;
}

QString TaskPriorities::wireText(TaskPriority priority)
{
    return QLatin1String(wireRowOf(kPriorityTexts, priority).wire);
}

TaskPriority TaskPriorities::fromWire(const QString &text)
{
    return fromWireIn(kPriorityTexts, text, TaskPriority::Medium);
}

QString TaskPriorities::label(TaskPriority priority)
{
    return QLatin1String(wireRowOf(kPriorityTexts, priority).label);
}

} // namespace kestrel
