/*
 * Turns key presses on registered row widgets into focus moves or the row's own callbacks. add()
 * installs this object as the row's event filter, and eventFilter() finds the pressed widget's
 * place in m_rows, whose order is the order Up and Down follow.
 */
#include "app/ui/row_keys.h"

#include <QKeyEvent>
#include <QWidget>

namespace kestrel {

void RowKeys::add(QWidget *row, std::function<void()> open, std::function<void()> remove)
{
    row->setFocusPolicy(Qt::StrongFocus);
    row->installEventFilter(this);
    m_rows.append({row, std::move(open), std::move(remove)});
}

void RowKeys::clear()
{
    m_rows.clear();
}

bool RowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto index = std::find_if(m_rows.cbegin(), m_rows.cend(), [watched](const Row &row) {
        return row.widget == watched;
    }) - m_rows.cbegin();
    if (index >= m_rows.size())
        return false;
    // A copy, because open or remove may end in clear(), which would destroy the function while it
    // runs.
    const Row row = m_rows.at(index);
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const qsizetype next = index + (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Up ? -1 : 1);
        // At either end the focus stays put, yet the key is still consumed.
        if (next >= 0 && next < m_rows.size() && m_rows.at(next).widget)
            m_rows.at(next).widget->setFocus(Qt::TabFocusReason);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row.open)
            row.open();
        return true;
    case Qt::Key_Delete:
        if (row.remove)
            row.remove();
        return true;
    default:
        return false;
    }
}

} // namespace kestrel
