#pragma once

#include "app/customers/deals/deal.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

namespace kestrel {

// The cards of one board column: the stage's deals in the loaded order. Which deals are being
// converted is shared by the screen's columns, so a card greys its convert button.
class DealCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    DealCardModel(const QSet<QString> *converting, QObject *parent);

    void setDeals(QList<Deal> deals);
    const QList<Deal> &deals() const { return m_deals; }
    const Deal &dealAt(int row) const { return m_deals.at(row); }
    int rowOf(const QString &dealId) const;
    bool isConverting(const QString &dealId) const { return m_converting->contains(dealId); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Deal> m_deals;
    const QSet<QString> *m_converting;
};

} // namespace kestrel
