// What the ticket screens print: the row line, local dates and times, the priority stripes and the
// forms a ticket opens for its client.
#include "app/core/clock.h"
#include "app/customers/tickets/ticket_parts.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// The time zone and the default locale are settings of the whole process, so they are set before
// each test and put back after it.
class TicketPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed zone, two hours ahead of UTC all year, keeps the expected texts independent of
        // the machine's own zone.
        Clock::setLocalZone(QTimeZone(QByteArrayLiteral("Africa/Johannesburg")));
        // If the date texts followed the default locale, December would not print as "Dec" here.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // the texts stay English
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        Clock::reset();
    }
};

TEST_F(TicketPartsTest, RowLineNamesTheClientOrNoneAndTheLocalDay)
{
    // 23:30 UTC on the 4th is already the 5th in Johannesburg.
    const QDateTime lateUtc(QDate(2025, 3, 4), QTime(23, 30), QTimeZone::utc());
    // An unset, empty or blank client gives "No client". In the last case 21:59 UTC is 23:59 local
    // time, the last minute that still prints Dec 31.
    struct Case {
        std::optional<QString> client;
        QDateTime created;
        const char *want;
    } cases[] = {
        {QStringLiteral("Acme Traders"), lateUtc, "TK-0001 \u00b7 Acme Traders \u00b7 Mar 5, 2025"},
        {std::nullopt, lateUtc, "TK-0001 \u00b7 No client \u00b7 Mar 5, 2025"},
        {QString(), lateUtc, "TK-0001 \u00b7 No client \u00b7 Mar 5, 2025"},
        {QStringLiteral("   "), lateUtc, "TK-0001 \u00b7 No client \u00b7 Mar 5, 2025"},
        {QStringLiteral("Acme"), QDateTime(QDate(2025, 12, 31), QTime(21, 59), QTimeZone::utc()),
         "TK-0001 \u00b7 Acme \u00b7 Dec 31, 2025"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        // The middle dot is more than one byte in the narrow literal, so the text is read as UTF-8
        // before it is compared.
        EXPECT_EQ(TicketParts::rowSubtitle(QStringLiteral("TK-0001"), c.client, c.created), QString::fromUtf8(c.want));
    }
    // 23:30 plus two hours is 01:30 on the next day, so both the date and the time must be
    // converted.
    EXPECT_EQ(TicketParts::localStamp(lateUtc), "Mar 5, 2025 01:30");
    EXPECT_EQ(TicketParts::localStamp(QDateTime(QDate(2025, 3, 5), QTime(12, 30), QTimeZone::utc())),
              "Mar 5, 2025 14:30");
}

TEST_F(TicketPartsTest, PriorityStripes)
{
    // The match is exact: "Urgent" with a capital and an empty priority both get the colour of
    // low, which serves as the fallback.
    const std::pair<const char *, QColor> cases[] = {
        {"urgent", QColor(0xDC, 0x26, 0x26)}, {"high", QColor(0xD9, 0x77, 0x06)}, {"medium", QColor(0x0E, 0xA5, 0xE9)},
        {"low", QColor(0x94, 0xA3, 0xB8)},    {"Urgent", QColor(0x94, 0xA3, 0xB8)}, {"", QColor(0x94, 0xA3, 0xB8)},
    };
    for (const auto &[priority, colour] : cases)
        EXPECT_EQ(TicketParts::priorityAccent(QString::fromLatin1(priority)), colour) << priority;
}

TEST_F(TicketPartsTest, DocumentFormCarriesTheEncodedClientNameOrNoQuery)
{
    const QString quotes = QStringLiteral("/quotes/create");
    // Characters with a meaning in a URL must be encoded, or the name would be cut or changed: a
    // bare & would start another parameter, and a # would start the fragment. The ë becomes its
    // two UTF-8 bytes, %C3%AB. Without a usable name there is no query at all, not even an empty
    // clientName.
    struct Case {
        std::optional<QString> client;
        const char *want;
    } cases[] = {
        {QStringLiteral("Smith & Sons"), "/quotes/create?clientName=Smith%20%26%20Sons"},
        {QStringLiteral("O'Neil=50%+ #1"), "/quotes/create?clientName=O%27Neil%3D50%25%2B%20%231"},
        {QStringLiteral("Zoë"), "/quotes/create?clientName=Zo%C3%AB"},
        {std::nullopt, "/quotes/create"},
        {QString(), "/quotes/create"},
        {QStringLiteral("  "), "/quotes/create"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TicketParts::documentLocation(quotes, c.client), QString::fromUtf8(c.want)) << c.want;
}

} // namespace
} // namespace kestrel
