/*
 * Words the notices about projects and tickets and writes them to `companion_notifications`. Each
 * notify method hands its arguments to the builder of the same event and passes the finished
 * notice to insertNotification, which does the backend work. The builders use nothing but their
 * arguments, so the wording and the payload can be checked without a backend. Each builder settles
 * the client name once through presentClient and uses the result for both the sentence and the
 * payload.
 */
#include "app/customers/notices/companion_activity_service.h"

#include "app/core/app_logging.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

#include <exception>

namespace kestrel {

namespace {

// Values of the row's `type`. They tell projects from tickets only; which event it was stands in
// the payload's `action`.
const QString kProject = QStringLiteral("project");
const QString kTicket = QStringLiteral("ticket");

// Decides whether a notice speaks of a client: "  North " gives "North", while blanks alone give
// none. Because the builders use this one result twice, the body cannot name a client that the
// payload lacks.
std::optional<QString> presentClient(const std::optional<QString> &clientName)
{
    if (!clientName || clientName->trimmed().isEmpty())
        return std::nullopt;
    return clientName->trimmed();
}

// Leaves the key out instead of storing an empty text, so whoever reads the payload must expect it
// to be absent.
void insertIfNotBlank(QJsonObject &payload, const QString &key, const QString &value)
{
    if (!value.trimmed().isEmpty())
        payload.insert(key, value.trimmed());
}

// Expects a client that has been through presentClient, since it is inserted here without another
// check. The id and the name go in as given, even when empty; the client and the status only when
// there is something to say.
QJsonObject projectPayload(const QString &projectId, const QString &projectName,
                           const std::optional<QString> &client, const QString &status, const QString &action)
{
    QJsonObject payload{{QStringLiteral("project_id"), projectId}, {QStringLiteral("name"), projectName}};
    if (client)
        payload.insert(QStringLiteral("client_name"), *client);
    insertIfNotBlank(payload, QStringLiteral("status"), status);
    payload.insert(QStringLiteral("action"), action);
    payload.insert(QStringLiteral("source"), QStringLiteral("main_app"));
    return payload;
}

// The ticket's counterpart of projectPayload, with a priority where that has a status. It takes no
// status, so ticketStatusChanged adds that key itself.
QJsonObject ticketPayload(const QString &ticketId, const QString &ticketNumber, const QString &subject,
                          const std::optional<QString> &client, const QString &priority, const QString &action)
{
    QJsonObject payload{{QStringLiteral("ticket_id"), ticketId},
                        {QStringLiteral("ticket_number"), ticketNumber},
                        {QStringLiteral("subject"), subject}};
    if (client)
        payload.insert(QStringLiteral("client_name"), *client);
    insertIfNotBlank(payload, QStringLiteral("priority"), priority);
    payload.insert(QStringLiteral("action"), action);
    payload.insert(QStringLiteral("source"), QStringLiteral("main_app"));
    return payload;
}

// The quotes show where the project's name begins and ends inside the sentence.
QString quoted(const QString &projectName)
{
    return QLatin1Char('"') + projectName + QLatin1Char('"');
}

} // namespace

CompanionNotice CompanionActivityService::projectCreated(const QString &projectId, const QString &projectName,
                                                         const std::optional<QString> &clientName,
                                                         const QString &status)
{
    const std::optional<QString> client = presentClient(clientName);
    // Both texts go to one arg() call, which fills the places in a single pass. With chained
    // calls, a project named "Phase %2" would get the client's name written into its own.
    const QString body = client ? QStringLiteral("Project %1 was created for %2.").arg(quoted(projectName), *client)
                                : QStringLiteral("Project %1 was created.").arg(quoted(projectName));
    // The braces fill type, title, body and payload in the order of the struct. The first three
    // are all QString, so a swap would compile and put the texts in the wrong columns.
    return {kProject, QStringLiteral("New project created"), body,
            projectPayload(projectId, projectName, client, status, QStringLiteral("created"))};
}

CompanionNotice CompanionActivityService::projectUpdated(const QString &projectId, const QString &projectName,
                                                         const std::optional<QString> &clientName,
                                                         const QString &status)
{
    const std::optional<QString> client = presentClient(clientName);
    // The status is left out of the sentence and reaches the reader only through the payload, as
    // in projectCreated.
    const QString body = client ? QStringLiteral("Project %1 for %2 was updated.").arg(quoted(projectName), *client)
                                : QStringLiteral("Project %1 was updated.").arg(quoted(projectName));
    return {kProject, QStringLiteral("Project updated"), body,
            projectPayload(projectId, projectName, client, status, QStringLiteral("updated"))};
}

CompanionNotice CompanionActivityService::projectCompleted(const QString &projectId, const QString &projectName,
                                                           const std::optional<QString> &clientName)
{
    const std::optional<QString> client = presentClient(clientName);
    const QString body = client
                             ? QStringLiteral("Project %1 for %2 was marked complete.").arg(quoted(projectName), *client)
                             : QStringLiteral("Project %1 was marked complete.").arg(quoted(projectName));
    // Takes no status from the caller, because the event implies it: the first "completed" is the
    // project's status, the second the action.
    return {kProject, QStringLiteral("Project completed"), body,
            projectPayload(projectId, projectName, client, QStringLiteral("completed"), QStringLiteral("completed"))};
}

CompanionNotice CompanionActivityService::ticketCreated(const QString &ticketId, const QString &ticketNumber,
                                                        const QString &subject,
                                                        const std::optional<QString> &clientName,
                                                        const QString &priority)
{
    const std::optional<QString> client = presentClient(clientName);
    // Concatenated, not arg(): a subject may itself hold "%1".
    const QString body = client ? QStringLiteral("Ticket ") + ticketNumber + QStringLiteral(" for ") + *client +
                                      QStringLiteral(" was logged: ") + subject
                                : QStringLiteral("Ticket ") + ticketNumber + QStringLiteral(" was logged: ") + subject;
    return {kTicket, QStringLiteral("New support ticket created"), body,
            ticketPayload(ticketId, ticketNumber, subject, client, priority, QStringLiteral("created"))};
}

CompanionNotice CompanionActivityService::ticketStatusChanged(const QString &ticketId, const QString &ticketNumber,
                                                              const QString &subject,
                                                              const std::optional<QString> &clientName,
                                                              const QString &priority, const QString &newStatus)
{
    const std::optional<QString> client = presentClient(clientName);
    // Works on a copy, because replace() changes the string in place and the payload below needs
    // the original: "in_progress" reads "in progress" in the sentence.
    const QString spoken = QString(newStatus).replace(QLatin1Char('_'), QLatin1Char(' '));
    const QString body = client ? QStringLiteral("Ticket ") + ticketNumber + QStringLiteral(" for ") + *client +
                                      QStringLiteral(" is now ") + spoken + QLatin1Char('.')
                                : QStringLiteral("Ticket ") + ticketNumber + QStringLiteral(" is now ") + spoken +
                                      QLatin1Char('.');
    QJsonObject payload = ticketPayload(ticketId, ticketNumber, subject, client, priority,
                                        QStringLiteral("status_changed"));
    // The raw value with its underscores, so that code can compare it with the ticket's status. It
    // is inserted even when blank, unlike the priority.
    payload.insert(QStringLiteral("status"), newStatus);
    return {kTicket, QStringLiteral("Support ticket status updated"), body, payload};
}

// The coroutine owns its arguments, so they last until the insert has finished even if the
// caller's own strings are gone. The builder runs to its end before the first suspension, which is
// why it can take references.
QCoro::Task<> CompanionActivityService::notifyProjectCreated(QString companyId, QString projectId,
                                                             QString projectName, std::optional<QString> clientName,
                                                             QString status)
{
    co_await insertNotification(companyId, projectCreated(projectId, projectName, clientName, status));
}

QCoro::Task<> CompanionActivityService::notifyProjectUpdated(QString companyId, QString projectId,
                                                             QString projectName, std::optional<QString> clientName,
                                                             QString status)
{
    // Neither this nor the builder compares old and new values, so every call writes a further
    // notice, even when nothing in the project changed.
    co_await insertNotification(companyId, projectUpdated(projectId, projectName, clientName, status));
}

QCoro::Task<> CompanionActivityService::notifyProjectCompleted(QString companyId, QString projectId,
                                                               QString projectName,
                                                               std::optional<QString> clientName)
{
    co_await insertNotification(companyId, projectCompleted(projectId, projectName, clientName));
}

QCoro::Task<> CompanionActivityService::notifyTicketCreated(QString companyId, QString ticketId,
                                                            QString ticketNumber, QString subject,
                                                            std::optional<QString> clientName, QString priority)
{
    co_await insertNotification(companyId, ticketCreated(ticketId, ticketNumber, subject, clientName, priority));
}

QCoro::Task<> CompanionActivityService::notifyTicketStatusChanged(QString companyId, QString ticketId,
                                                                  QString ticketNumber, QString subject,
                                                                  std::optional<QString> clientName,
                                                                  QString priority, QString newStatus)
{
    // The priority stands before newStatus in both signatures. Both are plain texts, so a swap
    // would compile and announce the priority as the new status.
    co_await insertNotification(
        companyId, ticketStatusChanged(ticketId, ticketNumber, subject, clientName, priority, newStatus));
}

// Takes the notice by value, because it is still needed after the suspensions: the log lines use
// its title.
QCoro::Task<> CompanionActivityService::insertNotification(QString companyId, CompanionNotice notice)
{
    const QJsonObject row{
        {QStringLiteral("company_id"), companyId}, {QStringLiteral("type"), notice.type},
        {QStringLiteral("title"), notice.title},   {QStringLiteral("body"), notice.body},
        {QStringLiteral("payload"), notice.payload},
    };
    // The try spans the start of the service, the fetching of the client and the insert, so a
    // failure in any of the three ends as a warning and the caller's co_await returns normally.
    // Callers therefore cannot tell from it whether the notice was written.
    try {
        co_await SupabaseService::ensureInitialized();
        supabase::SupabaseClient *client = co_await SupabaseService::getClient();
        // No select follows the insert and the response is dropped, since nothing here needs the
        // stored row.
        co_await client->from(QStringLiteral("companion_notifications")).insert(row).execute();
    } catch (const std::exception &error) {
        // The owner's save already happened; a missing notice must not undo it in their eyes.
        qCWarning(lcApp) << "employee notice not written:" << notice.title << error.what();
    } catch (...) {
        // For exceptions that do not derive from std::exception; they have no what(), so the title
        // is all that can be logged.
        qCWarning(lcApp) << "employee notice not written:" << notice.title;
    }
}

} // namespace kestrel
