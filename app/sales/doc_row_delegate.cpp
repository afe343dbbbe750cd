/*
 * Paints a document row as a card with title, subtitle and status pills, and tells which part of
 * it a point hits. Painting and hit testing take the button places from the same helpers, so what
 * is drawn is what can be clicked. paint works from the right edge inwards: buttons, then pills,
 * then the text in the width that is left.
 */
#include "app/sales/doc_row_delegate.h"

#include "app/sales/doc_list_model.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/card_painter.h"
#include "app/ui/kt_status_badge.h"
#include "app/ui/material_icon.h"

#include <QFontMetrics>
#include <QPainter>

namespace kestrel {

namespace {

constexpr int kPillHeight = 22;
constexpr int kPillPadX = 10;
constexpr int kButtonSide = 32;

// The inset leaves a gap between cards and room for the shadow. In a row 400 wide that starts at x
// 0, the card runs from x 4 to 395.
QRect bodyOf(const QRect &rect)
{
    return rect.adjusted(4, 5, -4, -5);
}

// Draws the pill leftwards from `right`, centred on midY, and returns its width so that the caller
// can keep the text clear of it. A label 50 wide gives 50 + 2 * 10 = 70.
int paintPill(QPainter *painter, const QString &label, const QColor &colour, int right, int midY, int height)
{
    const QFont font = AppTextStyles::inter(10, 700, 0.4);
    const int width = QFontMetrics(font).horizontalAdvance(label) + 2 * kPillPadX;
    const QRectF pill(right - width, midY - height / 2.0, width, height);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRoundedRect(pill, height / 2.0, height / 2.0);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(pill, Qt::AlignCenter, label);
    return width;
}

} // namespace

DocRowDelegate::DocRowDelegate(bool withButtons, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_withButtons(withButtons)
{
}

// Takes the whole row's rectangle, not the card's, and insets it itself; passing the card would
// inset it twice. In the row 400 wide the button starts at 395 - 12 - 32 = 351.
QRect DocRowDelegate::menuButton(const QRect &rect) const
{
    const QRect body = bodyOf(rect);
    return QRect(body.right() - 12 - kButtonSide, body.center().y() - kButtonSide / 2, kButtonSide, kButtonSide);
}

QRect DocRowDelegate::convertButton(const QRect &rect) const
{
    // One button side and a gap of 4 further left: 351 - 36 = 315 in the same row.
    return menuButton(rect).translated(-kButtonSide - 4, 0);
}

DocRowDelegate::Hit DocRowDelegate::hitAt(const QRect &rect, const QPoint &point, const QString &status) const
{
    if (!m_withButtons)
        return Hit::Card;
    if (menuButton(rect).contains(point))
        return Hit::Menu;
    // paint makes the same test on the status before drawing this button, and the two must stay in
    // step. For other statuses the spot belongs to the card.
    if (status == QLatin1String("accepted") && convertButton(rect).contains(point))
        return Hit::Convert;
    return Hit::Card;
}

void DocRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses one painter for many rows, so without save and restore the half opacity of a
    // busy row would carry over to the next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool busy = index.data(DocListModel::BusyRole).toBool();
    if (busy)
        painter->setOpacity(0.5);
    // A busy row does not light up under the pointer or with the focus, as it offers no action.
    const bool lifted = !busy && (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus));
    const QRect bodyRect = bodyOf(option.rect);
    const QColor accent = index.data(DocListModel::AccentRole).value<QColor>();
    CardLook look;
    look.border = lifted ? AppColors::primary() : AppColors::borderSubtle();
    look.accentStrip = accent;
    look.shadow = QColor(15, 23, 42, lifted ? 28 : 12);
    look.shadowBlur = 6;
    CardPainter::paintCached(*painter, bodyRect, look);

    const QString status = index.data(DocListModel::StatusRole).toString();
    const int midY = bodyRect.center().y();
    // `right` is the edge that the pills must not cross. In the row 400 wide it is 381 without
    // buttons, 347 with the menu button and 307 with the convert button as well.
    int right = bodyRect.right() - 14;
    if (m_withButtons) {
        const QRect menu = menuButton(option.rect);
        MaterialIcon::paint(*painter, QRectF(menu).adjusted(5, 5, -5, -5), QStringLiteral("more_vert"), AppColors::muted());
        right = menu.left() - 4;
        if (status == QLatin1String("accepted")) {
            const QRect convert = convertButton(option.rect);
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppColors::primarySoft());
            painter->drawRoundedRect(QRectF(convert), 8, 8);
            MaterialIcon::paint(*painter, QRectF(convert).adjusted(6, 6, -6, -6), QStringLiteral("receipt"),
                                AppColors::primary());
            right = convert.left() - 8;
        }
    }
    const QString pill = index.data(DocListModel::PillRole).toString();
    int badgeWidth = 0;
    if (pill.isEmpty()) {
        badgeWidth = paintPill(painter, KtStatusBadge::labelFor(status), KtStatusBadge::colourFor(status), right, midY,
                               kPillHeight);
    } else {
        // With two pills the first covers midY - 23 to midY - 1 and the second midY + 4 to midY +
        // 22, which leaves 5 between them. The wider one sets the room taken from the text.
        badgeWidth = paintPill(painter, KtStatusBadge::labelFor(status), KtStatusBadge::colourFor(status), right,
                               midY - 12, kPillHeight);
        badgeWidth = std::max(badgeWidth, paintPill(painter, pill, QColor(0xFFD97706), right, midY + 13, 18));
    }

    const int textLeft = bodyRect.left() + 22;
    // With `right` at 307 and a pill 70 wide, the text gets 307 - 70 - 14 - 26 = 197. In a very
    // narrow row the sum falls below zero, so it is held at 0.
    const int textWidth = std::max(0, right - badgeWidth - 14 - textLeft);
    const QFont titleFont = AppTextStyles::font(TextRole::CardTitle);
    const QFont subtitleFont = AppTextStyles::font(TextRole::SecondaryBody);
    painter->setFont(titleFont);
    painter->setPen(AppTextStyles::colour(TextRole::CardTitle));
    painter->drawText(QRect(textLeft, midY - 22, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data().toString(), Qt::ElideRight, textWidth));
    painter->setFont(subtitleFont);
    painter->setPen(AppTextStyles::colour(TextRole::SecondaryBody));
    painter->drawText(QRect(textLeft, midY + 1, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(subtitleFont)
                          .elidedText(index.data(DocListModel::SubtitleRole).toString(), Qt::ElideRight, textWidth));
    painter->restore();
}

QSize DocRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The height must not depend on the row, because the list is set to uniform item sizes. The
    // width of 0 asks for nothing, and the list view stretches rows to its own width.
    return {0, kRowHeight};
}

} // namespace kestrel
