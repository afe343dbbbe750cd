#pragma once

#include "app/back_office/expenses/expense.h"

#include <QAbstractListModel>
#include <QList>

namespace kestrel {

// The loaded expenses behind the list, narrowed to one category key or "all". Changing the filter
// resets the model; the totals are over every loaded expense, whatever the filter.
class ExpenseListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, AmountTextRole, IdRole };

    static const QString kAll; // "all"

    explicit ExpenseListModel(QObject *parent = nullptr);

    void setExpenses(QList<Expense> expenses);
    void setFilter(const QString &key);
    QString filter() const { return m_filter; }

    const Expense &expenseAt(int row) const;
    double total() const;
    double vatClaimable() const;

    // "office · Jan 5, 2025 · VAT ✓": the key as stored, the day, and the mark of a claimable VAT.
    static QString subtitleFor(const Expense &expense);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter();

    QList<Expense> m_all;
    QList<qsizetype> m_shown; // indexes into m_all
    QString m_filter = kAll;
};

} // namespace kestrel
