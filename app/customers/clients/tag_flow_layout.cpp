/*
 * Wraps layout items into rows, each at its size hint. Measuring and placing share arrange(), so
 * the height promised for a width matches the rows later drawn. The layout owns its items until
 * takeAt() hands one out.
 */
#include "app/customers/clients/tag_flow_layout.h"

#include <QWidget>

namespace kestrel {

TagFlowLayout::TagFlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

TagFlowLayout::~TagFlowLayout()
{
    qDeleteAll(m_items);
}

void TagFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int TagFlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *TagFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *TagFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations TagFlowLayout::expandingDirections() const
{
    return {};
}

bool TagFlowLayout::hasHeightForWidth() const
{
    return true;
}

int TagFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// The widest and tallest single item, as rows can break between any two.
QSize TagFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

QSize TagFlowLayout::sizeHint() const
{
    return minimumSize();
}

void TagFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TagFlowLayout::arrange(const QRect &rect, bool place) const
{
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        // The first item of a row stays even if too wide. right() is x + width - 1, hence the + 1:
        // in width 100 with gap 6, two items of 47 end at exactly 100 and share a row.
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight - rect.y();
}

} // namespace kestrel
