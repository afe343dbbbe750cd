/*
 * Gives the card a border 2 wide in the primary colour while it has the focus; both focus handlers
 * request a repaint, so the border follows hasFocus().
 */
#include "app/back_office/compliance/focus_card.h"

#include "app/ui/app_colors.h"
#include "app/ui/card_painter.h"

namespace kestrel {

CardLook FocusCard::look() const
{
    CardLook look = KTCard::look();
    if (hasFocus()) {
        look.border = AppColors::primary();
        look.borderWidth = 2;
    }
    return look;
}

void FocusCard::focusInEvent(QFocusEvent *event)
{
    KTCard::focusInEvent(event);
    update();
}

void FocusCard::focusOutEvent(QFocusEvent *event)
{
    KTCard::focusOutEvent(event);
    update();
}

} // namespace kestrel
