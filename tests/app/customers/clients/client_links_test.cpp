// Where the client page's actions lead: each value survives the trip through the location and the
// mail link unchanged, and each form gets exactly the parameters it takes.
#include "app/customers/clients/client_links.h"
#include "platform/router/route_state.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using router::RouteState;

// Every field is filled, and several have blanks around them that the links must trim.
Client fullClient()
{
    Client client;
    client.id = QStringLiteral("c-1");
    // Holds the characters that have a meaning in a query: &, +, = and %. If one were left
    // unencoded, the name would come back cut or changed.
    client.name = QStringLiteral("Smith & Sons + Co = 100%");
    client.email = QStringLiteral("  info@smith.co.za ");
    client.phone = QStringLiteral(" +27 21 555 0101 ");
    client.address = QStringLiteral(" 12 Main Road ");
    client.city = QStringLiteral("Cape Town");
    client.province = QStringLiteral("Western Cape");
    client.postalCode = QStringLiteral("8001");
    return client;
}

Client nameOnly()
{
    Client client;
    client.id = QStringLiteral("c-2");
    client.name = QStringLiteral("Acme");
    // Blanks only, which must count as an empty field.
    client.city = QStringLiteral("   ");
    return client;
}

TEST(ClientLinksTest, FormsGetTheirParametersDecodedAsTheyWere)
{
    const QString name = fullClient().name;
    // The four address fields joined in order; the street line loses its outer blanks.
    const QString address = QStringLiteral("12 Main Road, Cape Town, Western Cape, 8001");
    struct Case {
        const char *what;
        QString location;
        QString path;
        QList<QPair<QString, QString>> parameters; // in order; nothing else may be there
    } cases[] = {
        {"quote, every field", ClientLinks::newQuoteLocation(fullClient()), "/quotes/create",
         {{"clientName", name}, {"clientEmail", "info@smith.co.za"}, {"clientPhone", "+27 21 555 0101"},
          {"clientAddress", address}}},
        {"quote, a name only", ClientLinks::newQuoteLocation(nameOnly()), "/quotes/create", {{"clientName", "Acme"}}},
        {"invoice never takes the phone", ClientLinks::newInvoiceLocation(fullClient()), "/invoices/create",
         {{"clientName", name}, {"clientEmail", "info@smith.co.za"}, {"clientAddress", address}}},
        {"deal", ClientLinks::newDealLocation(fullClient()), "/deals/add", {{"clientId", "c-1"}, {"clientName", name}}},
        {"project", ClientLinks::newProjectLocation(nameOnly()), "/projects/add",
         {{"clientId", "c-2"}, {"clientName", "Acme"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The location is read back with the router's own parser, so the test compares what a form
        // would receive and not how the link is spelled.
        const RouteState state = RouteState::fromLocation(c.location);
        EXPECT_EQ(state.path, c.path);
        QStringList keys;
        // Lists every parameter that is really there, in order. Comparing the whole list catches
        // an extra, repeated or misplaced one, such as a phone on an invoice, which the value
        // checks would miss.
        for (const auto &[key, value] : state.query.queryItems())
            keys.append(key);
        QStringList expectedKeys;
        for (const auto &[key, value] : c.parameters) {
            expectedKeys.append(key);
            EXPECT_EQ(state.queryParameter(key), value) << key.toStdString();
        }
        EXPECT_EQ(keys, expectedKeys);
    }
}

TEST(ClientLinksTest, DocumentAddressJoinsTheFilledPartsTrimmed)
{
    EXPECT_EQ(ClientLinks::documentAddress(fullClient()), "12 Main Road, Cape Town, Western Cape, 8001");
    Client client = nameOnly();
    // With the blank city before it, the result must be "Gauteng" alone, without a leading comma
    // or blanks.
    client.province = QStringLiteral(" Gauteng ");
    EXPECT_EQ(ClientLinks::documentAddress(client), "Gauteng");
    EXPECT_EQ(ClientLinks::documentAddress(nameOnly()), "");
}

TEST(ClientLinksTest, MailLinkEncodesAddressAndSubjectWithoutPlusForSpaces)
{
    // Spaces must become %20, because mail programs may show a + in a mail link literally. The &
    // becomes %26, or it would end the subject early, and the ? becomes %3F. The + in the address
    // becomes %2B.
    const QUrl url = ClientLinks::mailUrl(QStringLiteral("sales+quotes@smith.co.za"), QStringLiteral("Smith & Sons?"));
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.toEncoded(), "mailto:sales%2Bquotes@smith.co.za?subject=Regarding%20Smith%20%26%20Sons%3F");
    // Decoding gives back the original subject, and the next line does the same for the address.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), "Regarding Smith & Sons?");
    EXPECT_EQ(url.path(QUrl::FullyDecoded), "sales+quotes@smith.co.za");

    const QUrl call = ClientLinks::callUrl(QStringLiteral("+27 21 555 0101"));
    EXPECT_EQ(call.scheme(), "tel");
    // The number keeps its plus and its spaces when the path is read back.
    EXPECT_EQ(call.path(), "+27 21 555 0101");
}

TEST(ClientLinksTest, MeetingSummaryNamesTheNotesWhenThereAreAny)
{
    // Empty notes leave out the colon as well as the text after it.
    EXPECT_EQ(ClientLinks::meetingSummary(QString()), "Meeting scheduled");
    EXPECT_EQ(ClientLinks::meetingSummary(QStringLiteral("Site visit")), "Meeting scheduled: Site visit");
}

} // namespace
} // namespace kestrel
