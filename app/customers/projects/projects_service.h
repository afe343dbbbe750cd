#pragma once

#include "app/customers/projects/project.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// The company's projects in `projects` with their tasks in `tasks`, the employees' notices about
// them, and their conversion into quotes and invoices. Operations by id filter by id alone:
// row-level security keeps another company's rows out of reach, so such an id reads as none and a
// write to it changes nothing. Backend failures reach the caller unchanged; the program's own are
// AppException. Notices never fail an operation.
class ProjectsService {
public:
    // Newest first, each with its tasks. Empty without a company; never creates one.
    static QCoro::Task<QList<Project>> getAll();
    static QCoro::Task<std::optional<Project>> getById(QString id);
    // Stores the project in the owner's company and returns the stored row (with the backend's id).
    // Throws "Required" for a blank name and "Not signed in" without an owner.
    static QCoro::Task<Project> add(Project project);
    // Writes the record back; an emptied client, description, date or budget is cleared. Throws
    // "Required" for a blank name.
    static QCoro::Task<> update(Project project);
    // Its tasks go with it.
    static QCoro::Task<> delete_(QString id);
    // A new "todo" task of medium priority with the title exactly as given.
    static QCoro::Task<ProjectTask> addTask(QString projectId, QString title);
    // Writes the status as given; "done" also stamps the completion moment, any other keeps it.
    static QCoro::Task<> updateTaskStatus(QString taskId, QString status);
    // A quote in the "KT-" series with one line for the budget; gives its id. Throws "Project not
    // found" and "Not signed in".
    static QCoro::Task<QString> convertToQuote(QString projectId);
    // A sent invoice in the "INV-" series with one line for the budget and the description as its
    // notes; gives its id. Throws "Project not found" and "Not signed in".
    static QCoro::Task<QString> convertToInvoice(QString projectId);
};

} // namespace kestrel
