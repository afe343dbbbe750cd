/*
 * Keeps the loaded clients and the positions of those that pass the status filter, and serves the
 * latter as rows. A new client list or a new status ends in refilter(), which rebuilds the
 * positions inside a model reset, so attached views drop their old rows.
 */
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
    const Client &client = m_clients.at(m_shown.at(index.row()));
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
    const bool all = m_status == QLatin1String("all");
    m_shown.reserve(m_clients.size());
    for (qsizetype at = 0; at < m_clients.size(); ++at) {
        // The match is exact, letter case included: with "lead" chosen, statuses lead, active,
        // lead give positions 0 and 2.
        if (all || m_clients.at(at).status == m_status)
            m_shown.append(at);
    }
    endResetModel();
}

} // namespace kestrel
