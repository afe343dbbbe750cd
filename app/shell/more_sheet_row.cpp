/*
 * Paints one clickable row by hand, without child widgets. The constructor keeps the item's path,
 * subtitle and looked-up icon, and stores the title as the button's own text, which the painting
 * reads back. Everything is laid out from the current rect on each paint, so a resize needs no
 * extra code. Hover is a flag that the enter and leave handlers set before they ask for a repaint.
 */
#include "app/shell/more_sheet_row.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/material_icon.h"
#include "app/shell/shell_destinations.h"

#include <QPainter>

namespace kestrel {

MoreSheetRow::MoreSheetRow(const MoreItem &item, QWidget *parent)
    : QAbstractButton(parent)
    , m_path(item.path)
    , m_subtitle(item.subtitle)
    , m_icon(ShellDestinations::glyph(item.icon))
{
    setText(item.title);
    setAccessibleName(item.title);
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the row but a click does not focus it, so the highlight that focus also
    // triggers does not stay behind after a mouse click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MoreSheetRow::sizeHint() const
{
    return {320, 64};
}

void MoreSheetRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void MoreSheetRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void MoreSheetRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 px taken off at top and bottom keep the highlights of neighbouring rows apart: a row
    // 64 high paints a body of 60.
    const QRectF body = QRectF(rect()).adjusted(0, 2, 0, -2);
    if (m_hovered || isDown() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::surfaceBg());
        painter.drawRoundedRect(body, 12, 12);
    }
    const QColor primary = AppColors::primary();
    QColor tint = primary;
    tint.setAlphaF(0.10);
    const QRectF square(body.left() + 10, body.center().y() - 20, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(square, 11, 11);
    MaterialIcon::paint(painter, square.adjusted(10, 10, -10, -10), m_icon, primary);

    const qreal textLeft = square.right() + 14;
    // The 36 px on the right hold the chevron and a gap. In a row 320 wide the text starts at 64
    // and gets 220, so it ends at 284, 4 px before the chevron at 288.
    const qreal textWidth = body.right() - 36 - textLeft;
    const QFont titleFont = AppTextStyles::inter(14, 600);
    const QFont subtitleFont = AppTextStyles::inter(12, 400);
    painter.setFont(titleFont);
    painter.setPen(AppColors::ink());
    painter.drawText(QRectF(textLeft, body.center().y() - 19, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, int(textWidth)));
    painter.setFont(subtitleFont);
    painter.setPen(AppColors::muted());
    painter.drawText(QRectF(textLeft, body.center().y() + 1, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(subtitleFont).elidedText(m_subtitle, Qt::ElideRight, int(textWidth)));
    MaterialIcon::paint(painter, QRectF(body.right() - 32, body.center().y() - 10, 20, 20), QStringLiteral("chevron_right"),
                        AppColors::muted());
}

} // namespace kestrel
