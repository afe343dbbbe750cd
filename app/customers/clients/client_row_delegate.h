#pragma once

#include <QStyledItemDelegate>

namespace kestrel {

// Paints a client row as the shared list card: person tile, name over contact, status pill, chevron;
// lifted in primary while hovered or current.
class ClientRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 84;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace kestrel
