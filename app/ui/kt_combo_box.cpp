#include "app/ui/kt_combo_box.h"

#include "app/ui/app_colors.h"
#include "app/ui/kt_icon_mark.h"

namespace kestrel {

namespace {

// The width the theme's style sheet gives the drop-down end.
constexpr int kDropDownWidth = 36;
constexpr int kChevronSide = 20;

} // namespace

KtComboBox::KtComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_chevron(new KtIconMark(QStringLiteral("expand_more"), &AppColors::slate, kChevronSide, this))
{
}

void KtComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    m_chevron->move(width() - kDropDownWidth + (kDropDownWidth - kChevronSide) / 2, (height() - kChevronSide) / 2);
}

} // namespace kestrel
