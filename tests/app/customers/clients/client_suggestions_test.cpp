// Which saved clients the client-name field offers for a typed text.
#include "app/customers/clients/client_suggestions.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Checks which clients are suggested for a typed text, and in what order. Each test fills a
// ClientSuggestions with a list and asks for matches, which come back as positions in that list
// and are turned into names for comparison. Blank text offers up to fifty clients, any other text
// at most ten matches.
Client client(QString name, QString email = {}, std::optional<QString> contact = {}, QString phone = {})
{
    Client c;
    c.name = std::move(name);
    c.email = std::move(email);
    c.contactPerson = std::move(contact);
    c.phone = std::move(phone);
    return c;
}

QStringList namesFor(const ClientSuggestions &suggestions, const QString &text)
{
    QStringList names;
    for (int index : suggestions.matching(text))
        names << suggestions.clients().at(index).name;
    return names;
}

TEST(ClientSuggestions, BlankTextOffersTheFirstFiftyInListOrder)
{
    QList<Client> many;
    for (int i = 0; i < 80; ++i)
        many << client(QStringLiteral("Client %1").arg(i));
    ClientSuggestions suggestions;
    suggestions.setClients(many);
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        const QStringList names = namesFor(suggestions, blank);
        ASSERT_EQ(names.size(), 50);
        EXPECT_EQ(names.front(), "Client 0");
        EXPECT_EQ(names.back(), "Client 49");
    }
}

TEST(ClientSuggestions, MatchesNameEmailOrContactPersonInAnyCase)
{
    ClientSuggestions suggestions;
    suggestions.setClients({client("Acme Traders", "sales@acme.co.za"),
                            client("Zulu Build", "info@zulu.co.za", QStringLiteral("Jack Mokoena")),
                            client("Blue Crane", "hello@bluecrane.co.za", std::nullopt, "0825550101"),
                            client("Karoo Farm", "farm@karoo.co.za"), client("")});
    struct Case {
        const char *text;
        QStringList names;
    };
    // "ac" finds Acme by name and Zulu Build through its contact, Jack. The phone number is not
    // searched. "farmfarm@" would only match if Karoo Farm's name and email were joined into one
    // text, so each field has to be searched on its own.
    const Case cases[] = {
        {"ac", {"Acme Traders", "Zulu Build"}},
        {"  ACME ", {"Acme Traders"}},
        {"karoo.co", {"Karoo Farm"}},
        {"0825550101", {}},
        {"farmfarm@", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namesFor(suggestions, c.text), c.names) << c.text;
}

TEST(ClientSuggestions, AtMostTenMatches)
{
    QList<Client> many;
    for (int i = 0; i < 15; ++i)
        many << client(QStringLiteral("Match %1").arg(i));
    // A client that does not match sits among the first ten rows. If the limit counted rows looked
    // at, the last name would be Match 8; it counts matches, so it is Match 9.
    many.insert(3, client("Other"));
    ClientSuggestions suggestions;
    suggestions.setClients(many);
    const QStringList names = namesFor(suggestions, "match");
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names.front(), "Match 0");
    EXPECT_EQ(names.back(), "Match 9");
}

} // namespace
