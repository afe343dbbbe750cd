#pragma once

#include <QStyledItemDelegate>

namespace kestrel {

// Paints one expense as a list card: red strip, description over its subtitle (each cut with an
// ellipsis), the amount at the right and a chevron; hover and the current row get a primary border.
class ExpenseRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 76;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace kestrel
