#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// One row of `companion_notifications` as the owner's side writes it; the backend adds the id and
// the time, and the notice stays unread.
struct CompanionNotice {
    QString type;
    QString title;
    QString body;
    QJsonObject payload;

    friend bool operator==(const CompanionNotice &, const CompanionNotice &) = default;
};

// Tells the employees in companion mode about new and changed projects and tickets. A notice is a
// side effect of the owner's save: every failure is logged and dropped, never passed on.
class CompanionActivityService {
public:
    static QCoro::Task<> notifyProjectCreated(QString companyId, QString projectId, QString projectName,
                                              std::optional<QString> clientName, QString status);
    static QCoro::Task<> notifyProjectUpdated(QString companyId, QString projectId, QString projectName,
                                              std::optional<QString> clientName, QString status);
    static QCoro::Task<> notifyProjectCompleted(QString companyId, QString projectId, QString projectName,
                                                std::optional<QString> clientName);
    static QCoro::Task<> notifyTicketCreated(QString companyId, QString ticketId, QString ticketNumber,
                                             QString subject, std::optional<QString> clientName, QString priority);
    static QCoro::Task<> notifyTicketStatusChanged(QString companyId, QString ticketId, QString ticketNumber,
                                                   QString subject, std::optional<QString> clientName,
                                                   QString priority, QString newStatus);

    // The notices themselves. A client name counts when it is not blank and is used trimmed; a
    // blank status or priority is left out of the payload.
    static CompanionNotice projectCreated(const QString &projectId, const QString &projectName,
                                          const std::optional<QString> &clientName, const QString &status);
    static CompanionNotice projectUpdated(const QString &projectId, const QString &projectName,
                                          const std::optional<QString> &clientName, const QString &status);
    static CompanionNotice projectCompleted(const QString &projectId, const QString &projectName,
                                            const std::optional<QString> &clientName);
    static CompanionNotice ticketCreated(const QString &ticketId, const QString &ticketNumber,
                                         const QString &subject, const std::optional<QString> &clientName,
                                         const QString &priority);
    static CompanionNotice ticketStatusChanged(const QString &ticketId, const QString &ticketNumber,
                                               const QString &subject, const std::optional<QString> &clientName,
                                               const QString &priority, const QString &newStatus);

private:
    static QCoro::Task<> insertNotification(QString companyId, CompanionNotice notice);
};

} // namespace kestrel
