/*
 * Holds the loaded document rows and serves the ones that pass the filter. Both setters change
 * their part first and then work out m_shown again inside a model reset, because its positions
 * point into m_rows. Busy ids are kept apart from the rows, so they outlast a reload or a filter
 * change.
 */
#include "app/sales/doc_list_model.h"

namespace kestrel {

void DocListModel::setRows(QList<DocListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_shown = m_filter.shown(m_rows);
    endResetModel();
}

void DocListModel::setFilter(const DocListFilter &filter)
{
    beginResetModel();
    m_filter = filter;
    m_shown = m_filter.shown(m_rows);
    endResetModel();
}

void DocListModel::setBusy(const QString &id, bool busy)
{
    if (busy)
        m_busy.insert(id);
    else
        m_busy.remove(id);
    // An id that the filter hides finds no row here, but stays in the set and counts once its row
    // is shown.
    for (int row = 0; row < m_shown.size(); ++row) {
        if (rowAt(row).id == id)
            emit dataChanged(index(row), index(row), {BusyRole});
    }
}

int DocListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant DocListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const DocListRow &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case SubtitleRole: return row.subtitle;
    case StatusRole: return row.status;
    case PillRole: return row.pill;
    case AccentRole: return row.accent;
    case IdRole: return row.id;
    case BusyRole: return m_busy.contains(row.id);
    default: return {};
    }
}

} // namespace kestrel
