#pragma once

#include "app/customers/deals/deal.h"
#include "app/customers/projects/project.h"
#include "app/customers/tickets/ticket.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// What a new ticket is made of. Callers trim the texts; an empty client name or description is
// not stored.
struct NewTicket {
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    std::optional<QString> description;
    QString priority = QStringLiteral("medium");
    QString subject;
};

// The company's support tickets in `tickets`: numbering, the employees' notices of new tickets and
// status changes, and conversion into a project or a deal. Reads, writes and deletes by id reach
// only the signed-in owner's rows: another company's id reads as none and a write to it fails with
// "Ticket not found". Backend failures reach the caller unchanged; the program's own are
// AppException. Notices never fail an operation.
class TicketsService {
public:
    // How often add takes the next number when another add took its number first.
    static constexpr int kNumberAttempts = 8;

    // Newest first. Empty without a company; never creates one.
    static QCoro::Task<QList<Ticket>> getAll();
    static QCoro::Task<std::optional<Ticket>> getById(QString id);
    // An "open" ticket numbered after the company's highest number; employees are told. Throws
    // "Required" for a blank subject and "Not signed in".
    static QCoro::Task<Ticket> add(NewTicket ticket);
    // The editor's save: subject, description, client and priority. The status is left as stored
    // and no notice is sent. Throws "Required" for a blank subject and "Ticket not found".
    static QCoro::Task<> update(Ticket ticket);
    // Writes the status as given; employees are told when it changed. Throws "Ticket not found".
    static QCoro::Task<> updateStatus(QString id, QString status);
    // Projects and deals made from the ticket keep their link. Throws "Ticket not found".
    static QCoro::Task<> delete_(QString id);
    // An active project named after the subject, linked back to the ticket. Throws "Ticket not
    // found" and "Not signed in".
    static QCoro::Task<Project> convertToProject(QString id);
    // A "lead" deal of value 0 and probability 10 named after the subject, with the description as
    // notes, linked back to the ticket. Throws "Ticket not found" and "Not signed in".
    static QCoro::Task<Deal> convertToDeal(QString id);
};

} // namespace kestrel
