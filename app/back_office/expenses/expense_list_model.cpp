/*
 * Feeds the expense list from two containers: the loaded records, and the positions of those that
 * pass the category filter. View rows are positions in the second one, so row lookups go through
 * it, while the totals walk the records directly. A new list or a new filter rebuilds the
 * positions inside a model reset.
 */
#include "app/back_office/expenses/expense_list_model.h"

#include "app/core/money_format.h"

#include <QLocale>

namespace kestrel {

const QString ExpenseListModel::kAll = QStringLiteral("all");

ExpenseListModel::ExpenseListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ExpenseListModel::setExpenses(QList<Expense> expenses)
{
    beginResetModel();
    m_all = std::move(expenses);
    refilter();
    endResetModel();
}

void ExpenseListModel::setFilter(const QString &key)
{
    // Picking the current filter again skips the reset, which would cost the view its selection.
    if (key == m_filter)
        return;
    beginResetModel();
    m_filter = key;
    refilter();
    endResetModel();
}

// Call this between beginResetModel and endResetModel, since it changes the row count. It must
// also follow each change of m_all, whose old positions may no longer exist. With the filter
// "travel" and categories office, travel, travel, m_shown becomes 1, 2.
void ExpenseListModel::refilter()
{
    m_shown.clear();
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (m_filter == kAll || m_all[i].category == m_filter)
            m_shown.append(i);
    }
}

// The row counts filtered rows and is not checked, so it must lie below rowCount. The reference
// lasts only until the next setExpenses.
const Expense &ExpenseListModel::expenseAt(int row) const
{
    return m_all[m_shown[row]];
}

double ExpenseListModel::total() const
{
    double sum = 0;
    for (const Expense &expense : m_all)
        sum += expense.amount;
    return sum;
}

double ExpenseListModel::vatClaimable() const
{
    double sum = 0;
    for (const Expense &expense : m_all) {
        if (expense.vatClaimable)
            sum += expense.vatAmount;
    }
    return sum;
}

QString ExpenseListModel::subtitleFor(const Expense &expense)
{
    // The US English medium day, the same on every machine.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString subtitle = expense.category + QStringLiteral(" · ")
                       + english.toString(expense.date.date(), QStringLiteral("MMM d, yyyy"));
    if (expense.vatClaimable)
        subtitle += QStringLiteral(" · VAT ✓");
    return subtitle;
}

int ExpenseListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant ExpenseListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const Expense &expense = expenseAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return expense.description;
    case SubtitleRole:
        return subtitleFor(expense);
    case AmountTextRole:
        return MoneyFormat::list(expense.amount);
    case IdRole:
        return expense.id;
    case Qt::AccessibleTextRole:
        return expense.description + QStringLiteral(", ") + MoneyFormat::list(expense.amount);
    default:
        return {};
    }
}

} // namespace kestrel
