// The client record: reading rows, the maps of an insert and an update, initials, and the dated
// note the service appends.
#include "app/core/clock.h"
#include "app/core/json_field_reader.h"
#include "app/customers/clients/client.h"
#include "app/customers/clients/crm_service.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Checks how a client record passes from a database row into a Client, back out as the maps for an
// insert and an update, and into short texts such as initials and dated notes. The row tests start
// from one minimal valid row and change single columns, so a failure points at the changed column.
// Only the notes test touches shared state, the clock and the local zone, which it pins and resets
// itself.
QJsonObject storedRow()
{
    return QJsonObject{
        {"id", "c-1"},
        {"company_id", "co-1"},
        {"name", "Acme Building Supplies"},
        {"created_at", "2027-03-01T09:15:00.123+00:00"},
        {"updated_at", "2027-03-02T10:00:00+02:00"},
    };
}

TEST(ClientRecord, NullColumnsTakeTheirDefaultsAndOptionalsStayAbsent)
{
    QJsonObject row = storedRow();
    for (const char *column : {"contact_person", "email", "phone", "vat_number", "address", "city", "province",
                               "postal_code", "status", "tags", "notes"})
        row.insert(column, QJsonValue::Null);
    const Client c = Client::fromRow(row);
    EXPECT_EQ(c.id, "c-1");
    EXPECT_EQ(c.email, "");
    EXPECT_EQ(c.phone, "");
    EXPECT_EQ(c.address, "");
    EXPECT_EQ(c.status, "active");
    EXPECT_TRUE(c.tags.isEmpty());
    for (const std::optional<QString> &absent : {c.contactPerson, c.vatNumber, c.city, c.province, c.postalCode, c.notes})
        EXPECT_EQ(absent, std::nullopt);
    EXPECT_EQ(c.createdAt, QDateTime(QDate(2027, 3, 1), QTime(9, 15, 0, 123), Qt::UTC));
    // The stored 10:00 at +02:00 is the same moment as 08:00 UTC.
    EXPECT_EQ(c.updatedAt, QDateTime(QDate(2027, 3, 2), QTime(8, 0), Qt::UTC));
}

TEST(ClientRecord, RowsMissingARequiredColumnOrOfTheWrongShapeAreRefused)
{
    const struct {
        const char *what;
        const char *key;
        QJsonValue value;
    } cases[] = {
        {"no updated_at", "updated_at", QJsonValue::Undefined},
        {"no created_at", "created_at", QJsonValue::Null},
        {"no name", "name", QJsonValue::Null},
        {"an unparseable timestamp", "updated_at", "yesterday"},
        {"tags that are not a list", "tags", "vip"},
        {"tags that are not texts", "tags", QJsonArray{1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject row = storedRow();
        // Undefined marks a column absent from the row, Null one that is present without a value;
        // a required column is refused either way.
        if (c.value.isUndefined())
            row.remove(c.key);
        else
            row.insert(c.key, c.value);
        EXPECT_THROW(Client::fromRow(row), JsonTypeError);
    }
}

TEST(ClientRecord, InsertLeavesOutEmptyOptionalsWhileUpdateClearsThem)
{
    Client c;
    c.id = "c-1";
    c.name = "Acme";
    c.contactPerson = "";
    c.email = "";
    c.city = "Durban";
    c.tags = {"vip"};
    const QJsonObject insert = c.toRow();
    // The empty contact person is left out like the unset optionals, while phone and address,
    // which are plain texts, go in even when empty.
    EXPECT_EQ(insert, (QJsonObject{{"name", "Acme"}, {"email", ""}, {"phone", ""}, {"address", ""},
                                   {"status", "active"}, {"tags", QJsonArray{"vip"}}, {"city", "Durban"}}));

    const QJsonObject update = c.toUpdateRow();
    EXPECT_EQ(update.value("city"), "Durban");
    // An update names these columns with a null, because leaving one out would keep its old value.
    // contact_person holds an empty text here and the others are unset; both clear.
    for (const char *cleared : {"contact_person", "vat_number", "province", "postal_code", "notes"}) {
        SCOPED_TRACE(cleared);
        ASSERT_TRUE(update.contains(cleared));
        EXPECT_TRUE(update.value(cleared).isNull());
    }
    EXPECT_FALSE(update.contains("id") || update.contains("company_id"));
}

TEST(ClientRecord, InitialsTakeTheFirstAndLastWord)
{
    // The second name splits into four words whatever the runs of blanks, giving J and B. One word
    // gives one letter, and an empty name a question mark.
    const struct {
        const char *name;
        const char *initials;
    } cases[] = {
        {"Acme Building Supplies", "AS"},
        {"  jane  van der   berg ", "JB"},
        {"acme", "A"},
        {"", "?"},
    };
    for (const auto &c : cases) {
        Client client;
        client.name = c.name;
        EXPECT_EQ(client.initials(), c.initials) << c.name;
    }
}

TEST(ClientNotes, AnEntryIsDatedAndSetUnderTheTrimmedNotes)
{
    // Late evening UTC is already the next day in Johannesburg: the entry takes the local date.
    Clock::setNow([] { return QDateTime(QDate(2027, 3, 1), QTime(22, 30), Qt::UTC); });
    Clock::setLocalZone(QTimeZone("Africa/Johannesburg"));
    const struct {
        const char *what;
        std::optional<QString> stored;
        const char *expected;
    } cases[] = {
        {"no notes", std::nullopt, "[2027-03-02] Called back"},
        {"blanks only", QString(" \n\t "), "[2027-03-02] Called back"},
        {"trailing blanks", QString("Met on site \n\n "), "Met on site\n\n[2027-03-02] Called back"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CrmService::appendedNotes(c.stored, "Called back"), c.expected) << c.what;
    // The clock and zone are static, so without this, tests run later in the same program would
    // still see March 2027.
    Clock::reset();
}

} // namespace
