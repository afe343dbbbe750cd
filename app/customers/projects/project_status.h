#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// The stored status of a project.
enum class ProjectStatus { Planning, Active, OnHold, Completed, Cancelled };

// The stored status of a task, in workflow order.
enum class TaskStatus { Todo, InProgress, Review, Done };

enum class TaskPriority { Low, Medium, High, Urgent };

// Project statuses: the text stored in `projects.status`, its label, and the moves. A project may
// go from any status to any other; nothing is enforced.
class ProjectStatuses {
public:
    static const QList<ProjectStatus> &all();
    static QString wireText(ProjectStatus status);
    // Any other text reads as Active, the status of a project stored without one.
    static ProjectStatus fromWire(const QString &text);
    static QString label(ProjectStatus status);
    // Any change to another status; keeping the same status is no move.
    static bool canMove(ProjectStatus from, ProjectStatus to);
    // The employees' "completed" notice is for a change into Completed only; a project without a
    // stored status counts as changing.
    static bool completesProject(const std::optional<QString> &storedStatus, const QString &givenStatus);
};

// Task statuses move one step along the workflow on the project page; "done" is the end.
class TaskStatuses {
public:
    static const QList<TaskStatus> &all();
    static QString wireText(TaskStatus status);
    // Any other text reads as Todo.
    static TaskStatus fromWire(const QString &text);
    static QString label(TaskStatus status);
    static bool canMove(TaskStatus from, TaskStatus to);
    // The next step, none after "done".
    static std::optional<TaskStatus> next(TaskStatus status);
};

class TaskPriorities {
public:
    static const QList<TaskPriority> &all();
    static QString wireText(TaskPriority priority);
    // Any other text reads as Medium.
    static TaskPriority fromWire(const QString &text);
    static QString label(TaskPriority priority);
};

} // namespace kestrel
