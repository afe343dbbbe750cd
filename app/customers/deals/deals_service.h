#pragma once

#include "app/customers/deals/deal.h"
#include "app/customers/projects/project.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// What a new deal is made of. Callers trim the texts; empty notes are not stored.
struct NewDeal {
    std::optional<QString> clientId;
    QString clientName;
    QString title;
    double value = 0;
    QString stage = QStringLiteral("lead");
    int probability = 10;
    std::optional<QString> notes;
    std::optional<QString> sourceTicketId;
};

// The company's deals in `deals` and their conversion into a quote, an invoice or a project.
// Reads, writes and deletes by id reach only the signed-in owner's rows: another company's id
// reads as none and a write to it fails with "Deal not found". Every successful write pings the
// dashboard. Backend failures reach the caller unchanged; the program's own are AppException.
class DealsService {
public:
    // Newest first. Empty without a company; never creates one.
    static QCoro::Task<QList<Deal>> getAll();
    static QCoro::Task<std::optional<Deal>> getById(QString id);
    // The six board columns of getAll, in pipeline order.
    static QCoro::Task<QList<DealStageGroup>> groupedByStage();
    // Stores the deal in the owner's company and returns the stored row. Throws "Required" for a
    // blank title and "Not signed in".
    static QCoro::Task<Deal> add(NewDeal deal);
    // Writes the record back; cleared notes and a dropped client link are cleared. Throws "Required"
    // for a blank title and "Deal not found".
    static QCoro::Task<> update(Deal deal);
    // Writes the stage text as given. Throws "Deal not found".
    static QCoro::Task<> updateStage(QString id, QString stage);
    // What was made from the deal stays. Throws "Deal not found".
    static QCoro::Task<> delete_(QString id);
    // A draft quote in the "KT-" series with one line for the deal; gives its id. Converting again
    // makes another. Throws "Deal not found" and "Not signed in".
    static QCoro::Task<QString> convertToQuote(QString id);
    // A sent invoice in the "INV-" series, due in 30 days, paid by EFT, with one line for the deal
    // and its notes; gives its id. Throws "Deal not found" and "Not signed in".
    static QCoro::Task<QString> convertToInvoice(QString id);
    // An active project with the deal's value as budget, its notes as description and the deal's
    // ticket link; employees are told. Gives the stored project. Throws "Deal not found" and "Not
    // signed in".
    static QCoro::Task<Project> convertToProject(QString id);
};

} // namespace kestrel
