#include "app/customers/clients/client_row_delegate.h"

#include "app/customers/clients/client_list_model.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/card_painter.h"
#include "app/ui/kt_icon_tile.h"
#include "app/ui/kt_status_badge.h"
#include "app/ui/material_icon.h"

#include <QFontMetrics>
#include <QPainter>

namespace kestrel {

namespace {

// Renders a shared control into the row, so the list looks exactly like the cards elsewhere.
void renderAt(QPainter *painter, QWidget &control, const QPoint &topLeft)
{
    control.render(painter, topLeft, QRegion(), QWidget::DrawChildren);
}

} // namespace

void ClientRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool lifted = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    const QRectF body = QRectF(option.rect).adjusted(4, 5, -4, -5);
    CardLook look;
    look.border = lifted ? AppColors::primary() : AppColors::borderSubtle();
    look.accentStrip = AppColors::primary();
    look.shadow = QColor(15, 23, 42, lifted ? 28 : 12);
    look.shadowBlur = 6;
    CardPainter::paint(*painter, body, look);

    const int left = int(body.left()) + 18;
    const int midY = int(body.center().y());
    KtIconTile tile(QStringLiteral("person"), {.side = 40});
    tile.resize(40, 40);
    renderAt(painter, tile, {left, midY - 20});

    const QString status = index.data(ClientListModel::StatusRole).toString();
    KtStatusBadge badge(KtStatusBadge::labelFor(status), KtStatusBadge::colourFor(status));
    const QSize badgeSize = badge.sizeHint();
    badge.resize(badgeSize);
    const int chevronLeft = int(body.right()) - 34;
    const int badgeLeft = chevronLeft - 8 - badgeSize.width();
    renderAt(painter, badge, {badgeLeft, midY - badgeSize.height() / 2});
    MaterialIcon::paint(*painter, QRectF(chevronLeft, midY - 11, 22, 22), QStringLiteral("chevron_right"),
                        AppColors::muted());

    const int textLeft = left + 40 + 14;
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

QSize ClientRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

} // namespace kestrel
