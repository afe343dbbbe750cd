/*
 * Draws each client row by hand from the model's roles, with no widgets per row. paint() lays the
 * card out from both ends: the tile from the left, the chevron and status pill from the right, and
 * the two text lines in what remains. The pill is therefore drawn before the texts, because its
 * width depends on the status label and decides where they must end.
 */
#include "app/customers/clients/client_row_delegate.h"

#include "app/customers/clients/client_list_model.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/card_painter.h"
#include "app/ui/kt_status_badge.h"
#include "app/ui/material_icon.h"

#include <QFontMetrics>
#include <QPainter>

namespace kestrel {

namespace {

constexpr int kTileSide = 40;
constexpr int kPillHeight = 22;
constexpr int kPillPadX = 10;

// The shared status pill, drawn in place: the look of KtStatusBadge without a widget per row.
int paintStatusPill(QPainter *painter, const QString &status, int right, int midY)
{
    const QString label = KtStatusBadge::labelFor(status);
    const QFont font = AppTextStyles::inter(10, 700, 0.4);
    // A label 40 pixels wide gives a pill of 60. The right edge is fixed and the pill grows to the
    // left, so pills line up down the list.
    const int width = QFontMetrics(font).horizontalAdvance(label) + 2 * kPillPadX;
    const QRectF pill(right - width, midY - kPillHeight / 2.0, width, kPillHeight);
    painter->setPen(Qt::NoPen);
    painter->setBrush(KtStatusBadge::colourFor(status));
    painter->drawRoundedRect(pill, kPillHeight / 2.0, kPillHeight / 2.0);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(pill, Qt::AlignCenter, label);
    return width;
}

} // namespace

// For a row 400 by 84 at the origin, the body runs from x 4 to 396 with its middle at y 42. The
// tile starts at 22, the text at 76, the chevron at 362, and the pill ends at 354. A pill 60 wide
// starts at 294, which leaves 206 pixels for the text.
void ClientRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // HasFocus marks the current row only while the list itself has the keyboard focus.
    const bool lifted = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    const QRect bodyRect = option.rect.adjusted(4, 5, -4, -5);
    const QRectF body(bodyRect);
    CardLook look;
    look.border = lifted ? AppColors::primary() : AppColors::borderSubtle();
    look.accentStrip = AppColors::primary();
    look.shadow = QColor(15, 23, 42, lifted ? 28 : 12);
    look.shadowBlur = 6;
    CardPainter::paintCached(*painter, bodyRect, look);

    const int left = int(body.left()) + 18;
    const int midY = int(body.center().y());
    const QRectF tile(left, midY - kTileSide / 2.0, kTileSide, kTileSide);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppColors::primary());
    painter->drawRoundedRect(tile, 10, 10);
    MaterialIcon::paint(*painter, tile.adjusted(9, 9, -9, -9), QStringLiteral("person"), Qt::white);

    const int chevronLeft = int(body.right()) - 34;
    // This initialiser also draws the pill; the returned width is what places its left edge.
    const int badgeLeft =
        chevronLeft - 8 - paintStatusPill(painter, index.data(ClientListModel::StatusRole).toString(), chevronLeft - 8, midY);
    MaterialIcon::paint(*painter, QRectF(chevronLeft, midY - 11, 22, 22), QStringLiteral("chevron_right"),
                        AppColors::muted());

    const int textLeft = left + kTileSide + 14;
    // A narrow row can leave less than nothing between tile and pill, so the width stops at zero.
    const int textWidth = std::max(0, badgeLeft - 12 - textLeft);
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
                          .elidedText(index.data(ClientListModel::SubtitleRole).toString(), Qt::ElideRight, textWidth));
    painter->restore();
}

QSize ClientRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: the row takes the list's width, so a narrow window never scrolls sideways.
    return {0, kRowHeight};
}

} // namespace kestrel
