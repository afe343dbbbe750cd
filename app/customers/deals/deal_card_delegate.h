#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace kestrel {

struct Deal;

// Paints a deal card of the pipeline: title and value, client, probability chip, the stage arrows,
// the convert button and, while hovered or focused, the menu button. Nothing is a widget, so a
// column of two thousand deals costs only the cards in sight.
class DealCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { None, Card, Chip, Back, Forward, Convert, More };

    static constexpr int kRowHeight = 136;
    // Below this card width the value moves under the title and the menu button to the top corner.
    static constexpr int kNarrowWidth = 250;
    // The view property holding the pointer's position in the viewport, for the hover of a part.
    static constexpr const char *kHoverProperty = "dealHoverPos";

    using QStyledItemDelegate::QStyledItemDelegate;

    // The chip's colour: green from 70, amber from 40, slate below.
    static QColor chipColour(int probability);
    // Which part of the card drawn in `rect` lies under `pos`.
    static Part partAt(const QRect &rect, const QPoint &pos, const Deal &deal);
    // Where a part of `deal`'s card drawn in `rect` lies.
    static QRect partRect(const QRect &rect, Part part, const Deal &deal);
    static bool isNarrow(const QRect &rect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace kestrel
