// The ticket record as read from and written to `tickets`, and the numbering of new tickets.
#include "app/core/json_field_reader.h"
#include "app/customers/tickets/ticket.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Holds exactly the six columns a ticket cannot do without; the refusal test below removes them
// one at a time.
QJsonObject ticketRow()
{
    return {{"id", "t-1"},
            {"company_id", "co-1"},
            {"ticket_number", "TK-0001"},
            {"subject", "Printer jams"},
            {"created_at", "2025-03-05T12:30:00Z"},
            {"updated_at", "2025-03-06T08:00:00Z"}};
}

TEST(TicketRecord, ReadsEachColumnWithItsFallback)
{
    const Ticket bare = Ticket::fromJson(ticketRow());
    EXPECT_EQ(bare.status, "open");
    EXPECT_EQ(bare.priority, "medium");
    EXPECT_EQ(bare.clientId, std::nullopt);
    EXPECT_EQ(bare.clientName, std::nullopt);
    EXPECT_EQ(bare.description, std::nullopt);
    // The trailing Z is read as UTC, so 12:30 stays 12:30 in that zone.
    EXPECT_EQ(bare.createdAt, QDateTime(QDate(2025, 3, 5), QTime(12, 30), QTimeZone::utc()));

    QJsonObject nulls = ticketRow();
    for (const char *key : {"status", "priority", "client_id", "client_name", "description"})
        nulls.insert(key, QJsonValue::Null);
    // A null column must read the same as a missing one, so the whole ticket equals the bare one,
    // defaults included.
    EXPECT_EQ(Ticket::fromJson(nulls), bare);

    QJsonObject full = ticketRow();
    full.insert("status", "in_progress");
    full.insert("priority", "urgent");
    full.insert("client_id", "c-1");
    full.insert("client_name", "");
    full.insert("description", "Paper everywhere");
    const Ticket t = Ticket::fromJson(full);
    EXPECT_EQ(TicketStatuses::fromWire(t.status), TicketStatus::InProgress);
    EXPECT_EQ(TicketPriorities::fromWire(t.priority), TicketPriority::Urgent);
    // The optional holds an empty string here, which is different from holding nothing, as a null
    // or missing client_name does.
    EXPECT_EQ(t.clientName, "") << "an empty name stays a value";
    EXPECT_EQ(t.description, "Paper everywhere");
}

TEST(TicketRecord, RowsMissingWhatATicketCannotLackAreRefused)
{
    for (const char *key : {"id", "company_id", "ticket_number", "subject", "created_at", "updated_at"}) {
        SCOPED_TRACE(key);
        // A fresh row for each key, so just one column is missing at a time.
        QJsonObject row = ticketRow();
        row.remove(key);
        EXPECT_THROW(Ticket::fromJson(row), JsonTypeError);
    }
    QJsonObject numeric = ticketRow();
    // A number is not turned into text: the right key with the wrong type is refused like a
    // missing one.
    numeric.insert("ticket_number", 7);
    EXPECT_THROW(Ticket::fromJson(numeric), JsonTypeError);
}

TEST(TicketRecord, TheEditorsWriteLeavesTheStatusAndClearsWhatWasCleared)
{
    Ticket t = Ticket::fromJson(ticketRow());
    // Changed from the default to tell the two writes apart: toJson carries "resolved", while
    // toUpdateJson leaves the status out, so an edit cannot overwrite it.
    t.status = "resolved";
    // Unset optional fields are left out of this row, along with the id and both timestamps.
    EXPECT_EQ(t.toJson(), (QJsonObject{{"company_id", "co-1"},
                                       {"ticket_number", "TK-0001"},
                                       {"subject", "Printer jams"},
                                       {"status", "resolved"},
                                       {"priority", "medium"}}));
    const QJsonObject update = t.toUpdateJson();
    EXPECT_FALSE(update.contains("status"));
    // These were never set, and the update names them with an explicit null so that the stored
    // values are cleared.
    for (const char *cleared : {"client_id", "client_name", "description"}) {
        SCOPED_TRACE(cleared);
        ASSERT_TRUE(update.contains(cleared));
        EXPECT_TRUE(update.value(cleared).isNull());
    }
    t.clientId = "c-1";
    // An empty description is sent as an empty string; null is kept for one that is unset.
    // Project's update row differs here and turns an empty description into null.
    t.description = "";
    EXPECT_EQ(t.toUpdateJson().value("client_id"), "c-1");
    EXPECT_EQ(t.toUpdateJson().value("description"), "");
}

TEST(TicketNumbers, NextFollowsTheHighestNumberNotTheCount)
{
    const struct {
        // With TK-0001 and TK-0003 taken, counting would give TK-0003 again; the highest number
        // gives TK-0004. Numbers are padded to at least four digits and grow past them, so 9999
        // leads to 10000. Entries with another prefix, a lower-case prefix, no digits or trailing
        // letters are skipped, and so is a number too large to read, which leaves TK-0001 as the
        // next.
        QStringList taken;
        const char *next;
    } cases[] = {
        {{}, "TK-0001"},
        {{"TK-0001", "TK-0003"}, "TK-0004"},
        {{"TK-0041"}, "TK-0042"},
        {{"TK-9999"}, "TK-10000"},
        {{"TK-10000", "TK-0002"}, "TK-10001"},
        {{"TK-0001", "OLD-0500", "TK-12a", "TK-", "tk-0900"}, "TK-0002"},
        {{"TK-99999999999999999999"}, "TK-0001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nextTicketNumber(c.taken), c.next) << c.taken.join(',').toStdString();
}

TEST(TicketStatuses, OrderAndLabels)
{
    // Joining wire text and label in list order checks the order, the stored form and the wording
    // in one comparison.
    QStringList statuses;
    for (TicketStatus s : TicketStatuses::all())
        statuses.append(TicketStatuses::wireText(s) + "=" + TicketStatuses::label(s));
    EXPECT_EQ(statuses, (QStringList{"open=Open", "in_progress=In Progress", "resolved=Resolved", "closed=Closed"}));
    QStringList priorities;
    for (TicketPriority p : TicketPriorities::all())
        priorities.append(TicketPriorities::wireText(p));
    EXPECT_EQ(priorities, (QStringList{"low", "medium", "high", "urgent"}));
    // An unknown status falls back to Open, in line with the "open" default of a row without a
    // status.
    EXPECT_EQ(TicketStatuses::fromWire("pending"), TicketStatus::Open);
}

} // namespace
