/*
 * Builds one equally stretched item for each entry of the shared navigation list and turns an
 * item's click into the tapped signal. A tap alone moves no highlight; that needs
 * setSelectedIndex.
 */
#include "app/shell/bottom_nav_bar.h"

#include "app/ui/app_colors.h"
#include "app/shell/bottom_nav_item.h"
#include "app/shell/shell_destinations.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrel {

BottomNavBar::BottomNavBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomNavBar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // The top margin of 1 keeps the items off the one-pixel line that paintEvent draws there.
    row->setContentsMargins(4, 1, 4, 0);
    row->setSpacing(0);
    const QList<NavItem> &items = ShellDestinations::navItems();
    for (int index = 0; index < items.size(); ++index) {
        auto *item = new BottomNavItem(items.at(index), this);
        m_items << item;
        row->addWidget(item, 1);
        connect(item, &BottomNavItem::clicked, this, [this, index] { Q_EMIT tapped(index); });
    }
}

void BottomNavBar::setSelectedIndex(int index)
{
    m_selected = index;
    // An index outside the list, such as -1, leaves every item unselected.
    for (int at = 0; at < m_items.size(); ++at)
        m_items.at(at)->setSelected(at == index);
}

void BottomNavBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, 0, width(), 1), AppColors::borderSubtle());
}

} // namespace kestrel
