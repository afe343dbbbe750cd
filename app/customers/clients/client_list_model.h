#pragma once

#include "app/customers/clients/client.h"

#include <QAbstractListModel>
#include <QList>

namespace kestrel {

// The rows of the client list: the loaded clients narrowed by a status ("all" keeps every one), in
// the loaded order.
class ClientListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, StatusRole, IdRole };

    using QAbstractListModel::QAbstractListModel;

    void setClients(QList<Client> clients);
    void setStatusFilter(const QString &status);
    QString statusFilter() const { return m_status; }
    const Client &clientAt(int row) const { return m_clients.at(m_shown.at(row)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter();

    QList<Client> m_clients;
    // Positions in m_clients, so a filter change copies no client.
    QList<qsizetype> m_shown;
    QString m_status = QStringLiteral("all");
};

} // namespace kestrel
