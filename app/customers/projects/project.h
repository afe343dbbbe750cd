#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// One item of a project's checklist, a row of `tasks`.
struct ProjectTask {
    QString id;
    QString projectId;
    QString title;
    std::optional<QString> description;
    std::optional<QString> assignedTo;
    // Wire texts of TaskStatuses and TaskPriorities.
    QString status = QStringLiteral("todo");
    QString priority = QStringLiteral("medium");
    std::optional<QDate> dueDate;
    // When the task was last set to "done".
    std::optional<QDateTime> completedAt;

    // Throws JsonTypeError when id, project_id, title or a valid created_at is missing, or a value
    // has the wrong type. An unparseable due date reads as none.
    static ProjectTask fromRow(const QJsonObject &row);
    // Never the id; optional columns only when set, the completion moment with its UTC offset.
    QJsonObject toRow() const;

    friend bool operator==(const ProjectTask &, const ProjectTask &) = default;
};

// A piece of work for a client, a row of `projects` with its tasks embedded under `tasks`.
struct Project {
    QString id;
    QString companyId;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    std::optional<QString> sourceDealId;
    std::optional<QString> sourceTicketId;
    QString name;
    std::optional<QString> description;
    // A wire text of ProjectStatuses.
    QString status = QStringLiteral("active");
    std::optional<QDate> startDate;
    std::optional<QDate> dueDate;
    // Rand.
    std::optional<double> budget;
    QList<ProjectTask> tasks;
    QDateTime createdAt;

    // Throws JsonTypeError when id, company_id, name, a valid created_at or a valid updated_at is
    // missing, or a value has the wrong type (a task's included). An unparseable date reads as
    // none; an integer budget reads as a double.
    static Project fromRow(const QJsonObject &row);
    // The columns of an insert: never id, tasks or created_at; optional columns only when set
    // (texts also not empty).
    QJsonObject toRow() const;
    // As toRow, with null for an unset client, client name, description, date or budget, so an
    // emptied field is cleared. The source links are kept as stored.
    QJsonObject toUpdateRow() const;

    int completedTasks() const;
    // Done tasks over all tasks, 0 without tasks.
    double progress() const;
    // The progress as a whole percentage, truncated: 2 of 3 give 66.
    int progressPercent() const;

    friend bool operator==(const Project &, const Project &) = default;
};

} // namespace kestrel
