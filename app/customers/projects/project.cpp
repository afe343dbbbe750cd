/*
 * Maps projects and their tasks from rows and to rows, and counts a project's progress from its
 * tasks. fromRow throws when a required field is missing but lets an unreadable optional date pass
 * as none. toRow leaves out the optional columns that are not set, and toUpdateRow builds on it,
 * adding nulls so that an update can clear them. Tasks are read as part of the project but not
 * written with it; each has its own toRow.
 */
#include "app/customers/projects/project.h"

#include "app/core/json_field_reader.h"

#include <QJsonArray>

#include <algorithm>

namespace kestrel {

namespace {

// A date or a date and time; anything unparseable is no date.
std::optional<QDate> optionalDate(const JsonFieldReader &in, const QString &key)
{
    const std::optional<QString> text = in.optionalText(key);
    if (!text)
        return std::nullopt;
    // The date is the one written in the text, with no conversion to local time:
    // "2025-03-05T23:30:00Z" gives 5 March everywhere.
    QDate date = QDate::fromString(*text, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(*text, Qt::ISODateWithMs).date();
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// An empty text counts as not given; one of blanks alone still counts as given.
std::optional<QString> givenText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

void insertIfGiven(QJsonObject &row, const char *key, const std::optional<QString> &value)
{
    if (givenText(value))
        row.insert(QLatin1String(key), *value);
}

void insertIfSet(QJsonObject &row, const char *key, const std::optional<QDate> &date)
{
    if (date)
        row.insert(QLatin1String(key), date->toString(Qt::ISODate));
}

} // namespace

ProjectTask ProjectTask::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    // Read for its check alone: the task keeps no created_at, but a row without one is refused.
    in.requiredTimestamp(QStringLiteral("created_at"));
    ProjectTask t;
    t.id = in.requiredText(QStringLiteral("id"));
    t.projectId = in.requiredText(QStringLiteral("project_id"));
    t.title = in.requiredText(QStringLiteral("title"));
    t.description = in.optionalText(QStringLiteral("description"));
    t.assignedTo = in.optionalText(QStringLiteral("assigned_to"));
    // The member's initial value serves as the fallback, so the defaults stay in the struct and
    // are not repeated here.
    t.status = in.text(QStringLiteral("status"), t.status);
    t.priority = in.text(QStringLiteral("priority"), t.priority);
    t.dueDate = optionalDate(in, QStringLiteral("due_date"));
    if (const std::optional<QString> completed = in.optionalText(QStringLiteral("completed_at"))) {
        const QDateTime moment = QDateTime::fromString(*completed, Qt::ISODateWithMs);
        // An unreadable completed_at leaves the field unset instead of failing the task and, with
        // it, the whole project.
        if (moment.isValid())
            t.completedAt = moment;
    }
    return t;
}

QJsonObject ProjectTask::toRow() const
{
    QJsonObject row{
        {QStringLiteral("project_id"), projectId},
        {QStringLiteral("title"), title},
        {QStringLiteral("status"), status},
        {QStringLiteral("priority"), priority},
    };
    insertIfGiven(row, "description", description);
    insertIfGiven(row, "assigned_to", assignedTo);
    insertIfSet(row, "due_date", dueDate);
    // Qt writes a local time without its offset, and the backend could then take it for another
    // zone. Fixing the offset first puts it in the text: 14:00 at two hours ahead of UTC ends in
    // "T14:00:00.000+02:00".
    if (completedAt)
        row.insert(QStringLiteral("completed_at"), completedAt->toOffsetFromUtc(completedAt->offsetFromUtc())
                                                       .toString(Qt::ISODateWithMs));
    return row;
}

Project Project::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    // Not kept, but a row without it is not a stored project.
    in.requiredTimestamp(QStringLiteral("updated_at"));
    Project p;
    p.id = in.requiredText(QStringLiteral("id"));
    p.companyId = in.requiredText(QStringLiteral("company_id"));
    p.clientId = in.optionalText(QStringLiteral("client_id"));
    p.clientName = in.optionalText(QStringLiteral("client_name"));
    p.sourceDealId = in.optionalText(QStringLiteral("source_deal_id"));
    p.sourceTicketId = in.optionalText(QStringLiteral("source_ticket_id"));
    p.name = in.requiredText(QStringLiteral("name"));
    p.description = in.optionalText(QStringLiteral("description"));
    p.status = in.text(QStringLiteral("status"), p.status);
    p.startDate = optionalDate(in, QStringLiteral("start_date"));
    p.dueDate = optionalDate(in, QStringLiteral("due_date"));
    // A null budget stays unset, which differs from a budget of 0: toRow writes the 0 and omits
    // the unset one.
    if (!in.isNull(QStringLiteral("budget")))
        p.budget = in.real(QStringLiteral("budget"), 0);
    const QJsonValue tasks = row.value(QStringLiteral("tasks"));
    // A row read without its tasks gives an empty list. An entry that is no object turns into an
    // empty row, which ProjectTask::fromRow refuses.
    if (!tasks.isNull() && !tasks.isUndefined()) {
        if (!tasks.isArray())
            throw JsonTypeError(QStringLiteral("tasks must be a list of rows"));
        for (const QJsonValue &task : tasks.toArray())
            p.tasks.append(ProjectTask::fromRow(task.toObject()));
    }
    p.createdAt = in.requiredTimestamp(QStringLiteral("created_at"));
    return p;
}

QJsonObject Project::toRow() const
{
    QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("name"), name},
        {QStringLiteral("status"), status},
    };
    insertIfGiven(row, "source_deal_id", sourceDealId);
    insertIfGiven(row, "source_ticket_id", sourceTicketId);
    insertIfGiven(row, "client_id", clientId);
    insertIfGiven(row, "client_name", clientName);
    insertIfGiven(row, "description", description);
    insertIfSet(row, "start_date", startDate);
    insertIfSet(row, "due_date", dueDate);
    if (budget)
        row.insert(QStringLiteral("budget"), *budget);
    return row;
}

QJsonObject Project::toUpdateRow() const
{
    QJsonObject row = toRow();
    // An update leaves absent columns unchanged, so a client_name the user emptied must go out as
    // null to be cleared. source_deal_id and source_ticket_id are not in the list: when empty they
    // are left out, and the stored values remain.
    for (const char *column : {"client_id", "client_name", "description", "start_date", "due_date", "budget"}) {
        if (!row.contains(QLatin1String(column)))
            row.insert(QLatin1String(column), QJsonValue::Null);
    }
    return row;
}

int Project::completedTasks() const
{
    return static_cast<int>(std::count_if(tasks.cbegin(), tasks.cend(),
                                          [](const ProjectTask &t) { return t.status == QLatin1String("done"); }));
}

double Project::progress() const
{
    // The empty case is split off because 0.0 / 0.0 would give NaN.
    return tasks.isEmpty() ? 0.0 : static_cast<double>(completedTasks()) / static_cast<double>(tasks.size());
}

// Multiplies before dividing: 200 / 3 is 66, while 2 / 3 in whole numbers would already be 0. The
// result reaches 100 only when every task is done.
int Project::progressPercent() const
{
    // Counted in whole tasks, so 2 of 3 is 66 and never a rounding of 66.666.
    return tasks.isEmpty() ? 0 : static_cast<int>(completedTasks() * 100 / tasks.size());
}

} // namespace kestrel
