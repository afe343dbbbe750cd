#include "app/customers/clients/client_list_model.h"

namespace kestrel {

void ClientListModel::setClients(QList<Client> clients)
{
    m_clients = std::move(clients);
    refilter();
}

void ClientListModel::setStatusFilter(const QString &status)
{
    m_status = status;
    refilter();
}

int ClientListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ClientListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const Client &client = m_shown.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return client.name;
    case SubtitleRole:
        return client.contactPerson.value_or(client.email);
    case StatusRole:
        return client.status;
    case IdRole:
        return client.id;
    default:
        return {};
    }
}

void ClientListModel::refilter()
{
    beginResetModel();
    m_shown.clear();
    for (const Client &client : std::as_const(m_clients)) {
        if (m_status == QLatin1String("all") || client.status == m_status)
            m_shown.append(client);
    }
    endResetModel();
}

} // namespace kestrel
