/*
 * Finds the clients a typed name may mean by looking for the trimmed, lower-cased text in keys
 * that setClients() builds in client order, so a key's position is also the client's.
 */
#include "app/customers/clients/client_suggestions.h"

namespace kestrel {

void ClientSuggestions::setClients(QList<Client> clients)
{
    m_clients = std::move(clients);
    m_keys.clear();
    m_keys.reserve(m_clients.size());
    // A separator no typed text holds keeps a match from running across two fields.
    const QChar gap(u'\u0001');
    for (const Client &client : std::as_const(m_clients))
        m_keys.append(client.name.toLower() + gap + client.email.toLower() + gap +
                      client.contactPerson.value_or(QString()).toLower());
}

QList<int> ClientSuggestions::matching(const QString &text) const
{
    const QString needle = text.trimmed().toLower();
    QList<int> found;
    if (needle.isEmpty()) {
        for (int i = 0; i < m_clients.size() && i < kBlankLimit; ++i)
            found.append(i);
        return found;
    }
    // Stops at the tenth hit, so earlier clients win; there is no ranking by how well they match.
    for (int i = 0; i < m_keys.size() && found.size() < kMatchLimit; ++i) {
        if (m_keys.at(i).contains(needle))
            found.append(i);
    }
    return found;
}

} // namespace kestrel
