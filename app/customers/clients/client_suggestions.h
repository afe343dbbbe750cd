#pragma once

#include "app/customers/clients/client.h"

#include <QList>
#include <QString>

namespace kestrel {

// The saved clients a client-name field offers for its text. The lower-cased search keys are made
// once per list, so a keystroke over thousands of clients only compares texts.
class ClientSuggestions {
public:
    static constexpr int kBlankLimit = 50;
    static constexpr int kMatchLimit = 10;

    void setClients(QList<Client> clients);
    const QList<Client> &clients() const { return m_clients; }

    // Positions in the list, in list order: the first 50 for a blank text, else the first 10 whose
    // name, e-mail or contact person contains the trimmed text in any case.
    QList<int> matching(const QString &text) const;

private:
    QList<Client> m_clients;
    // Name, e-mail and contact person, lower-cased, one entry per client.
    QList<QString> m_keys;
};

} // namespace kestrel
