#pragma once

#include "app/customers/clients/client.h"

#include <QString>
#include <QUrl>

namespace kestrel {

// Where the client page's actions lead: the links handed to the system and the forms opened for the
// client, with every value percent-encoded so the target reads it back unchanged.
class ClientLinks {
public:
    // Trimmed address, city, province and postal code, the non-empty ones joined with ", ".
    static QString documentAddress(const Client &client);
    static QUrl callUrl(const QString &phone);
    // The subject "Regarding <name>"; a space is %20, never "+", so mail programs show it as typed.
    static QUrl mailUrl(const QString &address, const QString &clientName);

    static QString newQuoteLocation(const Client &client);
    // As the quote's, without the phone.
    static QString newInvoiceLocation(const Client &client);
    static QString newDealLocation(const Client &client);
    static QString newProjectLocation(const Client &client);

    static QString meetingSummary(const QString &notes);
};

} // namespace kestrel
