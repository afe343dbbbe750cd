#pragma once

#include "app/customers/clients/client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

// The company's clients in `clients` and their contact log in `client_interactions`. Operations by
// id filter by id alone: row-level security keeps another company's rows out of reach, so such an
// id reads as none and a write to it changes nothing. Backend failures reach the caller unchanged;
// the program's own are AppException.
class CrmService {
public:
    // Name Z to A, nulls last. Empty without a company; never creates one.
    static QCoro::Task<QList<Client>> getAll();
    // Clients whose name, e-mail or contact person contains the trimmed text, in any case; the
    // text is one quoted value of the filter, never filter syntax. Name Z to A.
    static QCoro::Task<QList<Client>> search(QString text);
    static QCoro::Task<std::optional<Client>> getById(QString id);
    // How many clients hold each status; a status no client holds is absent.
    static QCoro::Task<QMap<QString, int>> statusCounts();
    // Empty optional texts are left out of the row. Throws "Required" for a blank name and
    // "Not signed in" without an owner.
    static QCoro::Task<Client> addClient(QString name, std::optional<QString> contactPerson, QString email,
                                         QString phone, std::optional<QString> vatNumber, QString address,
                                         std::optional<QString> city, std::optional<QString> province,
                                         std::optional<QString> postalCode, QString status, QStringList tags,
                                         std::optional<QString> notes);
    // Writes the record back; an emptied optional text is cleared. Throws "Required" for a blank name.
    static QCoro::Task<> updateClient(Client client);
    // The client's interactions go with it; its projects stay, unlinked.
    static QCoro::Task<> deleteClient(QString id);
    // Without a moment the backend stamps the row with its own time.
    static QCoro::Task<> addInteraction(QString clientId, QString summary, QString type,
                                        std::optional<QDateTime> date = std::nullopt);
    // Adds a dated entry under the stored notes. Throws "Client not found".
    static QCoro::Task<> appendClientNote(QString clientId, QString note);

    // The `or` filter of `search`.
    static QString searchFilter(const QString &text);
    // The stored notes (trimmed) with "[yyyy-MM-dd] note" of today's local date under them.
    static QString appendedNotes(const std::optional<QString> &stored, const QString &note);
};

} // namespace kestrel
