#pragma once

#include "app/back_office/expenses/expense.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// The company's expenses in `expenses`, and their receipt photos in the document bucket. Every
// successful write announces itself on the refresh bus ("expense_added", "expense_updated",
// "expense_deleted"). Backend failures reach the caller unchanged (and then nothing is announced);
// the program's own are AppException.
class ExpensesService {
public:
    static constexpr int kReceiptLinkSeconds = 3600;

    // Newest day first. Empty without a company; never creates one.
    static QCoro::Task<QList<Expense>> getAll();
    // None when no expense of this owner's company has the id.
    static QCoro::Task<std::optional<Expense>> getById(QString id);
    // Stores a new expense and returns it as stored. Throws "Not signed in".
    static QCoro::Task<Expense> add(QString category, QDateTime date, QString description,
                                    std::optional<QString> receiptUrl, bool vatClaimable, double amount,
                                    double vatAmount);
    // Writes the record back; a record without a receipt keeps the stored one. Throws "Expense not
    // found" when no expense of this owner's company has the id (nothing was written).
    static QCoro::Task<> update(Expense expense);
    // Deletes the expense and then its receipt object. An id of no own expense changes nothing.
    static QCoro::Task<> delete_(QString id);

    // Stores the photo as a new object in the company's folder and returns its path for
    // `receipt_url`. Throws "No company".
    static QCoro::Task<QString> uploadReceipt(QByteArray bytes, QString fileName);
    // Removes a receipt object that no expense keeps any more. A blank path does nothing.
    static QCoro::Task<> discardReceipt(QString receiptPath);
    // Forgets the stored receipt of the expense (`receipt_url` becomes null); the object stays.
    static QCoro::Task<> clearReceipt(QString id);
    // A link to the receipt that works for an hour.
    static QCoro::Task<QString> receiptLink(QString receiptPath);
    // "image/png" for a .png name in any case, "image/jpeg" for anything else.
    static QString receiptContentType(const QString &fileName);
};

} // namespace kestrel
