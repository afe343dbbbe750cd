/*
 * Draws an expense row from the model's roles, without touching the record itself. The layout runs
 * from the right edge inwards: chevron, then the amount at its full width, and the description and
 * subtitle share what is left. The row height is fixed and includes the gap to the next card.
 */
#include "app/back_office/expenses/expense_row_delegate.h"

#include "app/back_office/expenses/expense_list_model.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/material_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrel {

namespace {

constexpr int kGap = 8;     // between rows
constexpr int kStripe = 4;  // accent strip
constexpr int kPadding = 16;

} // namespace

void ExpenseRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap is cut from the bottom of the row: at a height of 76 the card is 76 - 1 - 8 = 67
    // high. The one pixel on the other sides leaves room for the border.
    const QRectF card = QRectF(option.rect).adjusted(1, 1, -1, -kGap);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool current = option.state.testFlag(QStyle::State_Selected) || option.state.testFlag(QStyle::State_HasFocus);

    QPainterPath outline;
    outline.addRoundedRect(card, 14, 14);
    painter->fillPath(outline, AppColors::surface());
    // Hover changes only the colour, while the current row also gets a thicker line, so the two
    // stay distinguishable.
    painter->setPen(QPen(hovered || current ? AppColors::primary() : AppColors::borderSubtle(), current ? 1.6 : 1));
    painter->drawPath(outline);
    painter->save();
    // The clip rounds the strip's left corners to the card's outline. The inner save and restore
    // lift it again before the texts are drawn.
    painter->setClipPath(outline);
    painter->fillRect(QRectF(card.left(), card.top(), kStripe, card.height()), AppColors::danger());
    painter->restore();

    const QRectF chevron(card.right() - kPadding - 18, card.center().y() - 9, 18, 18);
    MaterialIcon::paint(*painter, chevron, QStringLiteral("chevron_right"), AppColors::muted());

    const QString amount = index.data(ExpenseListModel::AmountTextRole).toString();
    const QFont amountFont = AppTextStyles::font(TextRole::CardTitle);
    const qreal amountWidth = QFontMetricsF(amountFont).horizontalAdvance(amount);
    const QRectF amountBox(chevron.left() - 12 - amountWidth, card.top(), amountWidth, card.height());
    painter->setFont(amountFont);
    painter->setPen(AppColors::ink());
    painter->drawText(amountBox, Qt::AlignVCenter | Qt::AlignRight, amount);

    const qreal textLeft = card.left() + kStripe + kPadding;
    // For a row 400 wide at x = 0 and an amount 80 wide, the chevron starts at 365, the amount at
    // 273 and the text at 21, which leaves 273 - 16 - 21 = 236. A very narrow row would go
    // negative, hence the floor of 0.
    const qreal textWidth = qMax<qreal>(0, amountBox.left() - 16 - textLeft);
    const QFont titleFont = AppTextStyles::font(TextRole::CardTitle);
    const QFont subtitleFont = AppTextStyles::font(TextRole::SecondaryBody);
    const QString title = QFontMetricsF(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth);
    const QString subtitle = QFontMetricsF(subtitleFont)
                                 .elidedText(index.data(ExpenseListModel::SubtitleRole).toString(), Qt::ElideRight, textWidth);
    const qreal middle = card.center().y();
    painter->setFont(titleFont);
    painter->setPen(AppColors::ink());
    // The title sits on the card's middle line and the subtitle hangs 3 pixels below it, so the
    // pair stays centred whatever the font heights.
    painter->drawText(QRectF(textLeft, card.top(), textWidth, middle - card.top()), Qt::AlignLeft | Qt::AlignBottom, title);
    painter->setFont(subtitleFont);
    painter->setPen(AppColors::muted());
    painter->drawText(QRectF(textLeft, middle + 3, textWidth, card.bottom() - middle - 3), Qt::AlignLeft | Qt::AlignTop,
                      subtitle);
    painter->restore();
}

QSize ExpenseRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: a row spans the view however wide the window is.
    return {1, kRowHeight};
}

} // namespace kestrel
