/*
 * Holds one column's deals for its list view and lets the delegate reach a whole Deal by row. The
 * set of deals being converted belongs to the caller and is read through a pointer without a null
 * check.
 */
#include "app/customers/deals/deal_card_model.h"

namespace kestrel {

DealCardModel::DealCardModel(const QSet<QString> *converting, QObject *parent)
    : QAbstractListModel(parent)
    , m_converting(converting)
{
}

void DealCardModel::setDeals(QList<Deal> deals)
{
    // The reset makes the view drop its current card and selection, so whoever wants a card
    // focused must select it again afterwards.
    beginResetModel();
    m_deals = std::move(deals);
    endResetModel();
}

int DealCardModel::rowOf(const QString &dealId) const
{
    for (int row = 0; row < m_deals.size(); ++row) {
        if (m_deals.at(row).id == dealId)
            return row;
    }
    return -1;
}

int DealCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_deals.size());
}

QVariant DealCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_deals.size())
        return {};
    const Deal &deal = m_deals.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return deal.title;
    if (role == Qt::UserRole)
        return deal.id;
    return {};
}

} // namespace kestrel
