#pragma once

#include "app/sales/sales_list_rules.h"

#include <QAbstractListModel>
#include <QSet>

namespace kestrel {

// The rows of a month list of documents: every loaded row, and the positions the filter shows, so a
// chip, month or day change copies no row.
class DocListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, StatusRole, PillRole, AccentRole, IdRole, BusyRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<DocListRow> rows);
    void setFilter(const DocListFilter &filter);
    const DocListFilter &filter() const { return m_filter; }
    const QList<DocListRow> &rows() const { return m_rows; }
    const DocListRow &rowAt(int row) const { return m_rows.at(m_shown.at(row)); }
    // A row whose action runs shows dimmed and offers nothing until it ends.
    void setBusy(const QString &id, bool busy);
    bool isBusy(const QString &id) const { return m_busy.contains(id); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter();

    QList<DocListRow> m_rows;
    QList<qsizetype> m_shown;
    DocListFilter m_filter;
    QSet<QString> m_busy;
};

} // namespace kestrel
