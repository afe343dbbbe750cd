#include "app/customers/projects/project_status.h"

#include <algorithm>
#include <iterator>

namespace kestrel {

namespace {

template <typename Value>
struct Wording {
    Value value;
    const char *wire;
    const char *label;
};

constexpr Wording<ProjectStatus> kProjectTexts[] = {
    {ProjectStatus::Planning, "planning", "Planning"},
    {ProjectStatus::Active, "active", "Active"},
    {ProjectStatus::OnHold, "on_hold", "On hold"},
    {ProjectStatus::Completed, "completed", "Completed"},
    {ProjectStatus::Cancelled, "cancelled", "Cancelled"},
};

constexpr Wording<TaskStatus> kTaskTexts[] = {
    {TaskStatus::Todo, "todo", "To do"},
    {TaskStatus::InProgress, "in_progress", "In progress"},
    {TaskStatus::Review, "review", "Review"},
    {TaskStatus::Done, "done", "Done"},
};

constexpr Wording<TaskPriority> kPriorityTexts[] = {
    {TaskPriority::Low, "low", "Low"},
    {TaskPriority::Medium, "medium", "Medium"},
    {TaskPriority::High, "high", "High"},
    {TaskPriority::Urgent, "urgent", "Urgent"},
};

template <typename Value, std::size_t N>
const Wording<Value> &rowOf(const Wording<Value> (&table)[N], Value value)
{
    return *std::find_if(std::begin(table), std::end(table), [value](const auto &row) { return row.value == value; });
}

template <typename Value, std::size_t N>
Value fromWireIn(const Wording<Value> (&table)[N], const QString &text, Value fallback)
{
    for (const Wording<Value> &row : table) {
        if (text == QLatin1String(row.wire))
            return row.value;
    }
    return fallback;
}

template <typename Value, std::size_t N>
QList<Value> valuesOf(const Wording<Value> (&table)[N])
{
    QList<Value> values;
    for (const Wording<Value> &row : table)
        values.append(row.value);
    return values;
}

} // namespace

const QList<ProjectStatus> &ProjectStatuses::all()
{
    static const QList<ProjectStatus> statuses = valuesOf(kProjectTexts);
    return statuses;
}

QString ProjectStatuses::wireText(ProjectStatus status)
{
    return QLatin1String(rowOf(kProjectTexts, status).wire);
}

ProjectStatus ProjectStatuses::fromWire(const QString &text)
{
    return fromWireIn(kProjectTexts, text, ProjectStatus::Active);
}

QString ProjectStatuses::label(ProjectStatus status)
{
    return QLatin1String(rowOf(kProjectTexts, status).label);
}

bool ProjectStatuses::canMove(ProjectStatus from, ProjectStatus to)
{
    return from != to;
}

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
    return QLatin1String(rowOf(kTaskTexts, status).wire);
}

TaskStatus TaskStatuses::fromWire(const QString &text)
{
    return fromWireIn(kTaskTexts, text, TaskStatus::Todo);
}

QString TaskStatuses::label(TaskStatus status)
{
    return QLatin1String(rowOf(kTaskTexts, status).label);
}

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
    return QLatin1String(rowOf(kPriorityTexts, priority).wire);
}

TaskPriority TaskPriorities::fromWire(const QString &text)
{
    return fromWireIn(kPriorityTexts, text, TaskPriority::Medium);
}

QString TaskPriorities::label(TaskPriority priority)
{
    return QLatin1String(rowOf(kPriorityTexts, priority).label);
}

} // namespace kestrel
